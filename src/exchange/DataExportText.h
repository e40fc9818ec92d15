#pragma once
// The participant text the text import reads: one line per participant, "Name;Vorname;
// Geschlecht;Jahrgang;Verein;Startnummer;N1Name;N2Name;N3Name;N4Name", texts in double quotes
// (a double quote inside doubled), empty values as nothing, lines ended by CR LF, no heading.

#include "platform/db/Table.h"

#include <QString>

namespace textexport {

// The rows of the cursor from its first one, in its order, as far as its filter lets them
// through. The cursor is left on the row it stood on.
QString ParticipantText(db::Table &tb);

} // namespace textexport
