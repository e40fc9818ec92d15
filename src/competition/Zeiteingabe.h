#pragma once
// Typed times and their display: the parser behind result entry, the edit masks that follow the
// timing mode, and the texts built from a discipline's display mask. Pure functions; the entry
// point with the error sound is ParseTimeEntry in vlWettkampf.h.
//
// Mask notation (the program's own, shown to users in the coefficient view): an edit mask has
// three sections separated by ";" - the layout ("9" optional digit, ":" and "," literal
// separators, a leading "!" pads unfilled positions with leading blanks), "1" (separators are part
// of the text) and "_" (the character of an unfilled position). Display masks use "h"/"hh",
// "n"/"nn", "s"/"ss" and "zx" for hours, minutes, seconds and the fraction of a second.

#include "platform/os/DateTime.h"

#include <QString>

namespace timeentry {

struct ParsedTime {
    TDateTime value = 0; // time of day; 0 when the text is not a valid time
    bool valid = true;   // false: hours above 23, minutes or seconds above 59 (error sound)
};

// "12,34", "1:05,2", "1:02:03,45", " 9,8". Blanks read as zeros; the fraction keeps two digits
// (cut, not rounded); a field that is not a number reads as 0.
ParsedTime parseTime(const QString &text);

// Resolves the "9x" placeholder of a stored edit mask: "99" under electronic timing
// (hundredths), "9" under hand timing (tenths).
QString editMask(const QString &storedMask, bool electronicTiming);

// Unit text by the first character of a display mask: "m", "sec", "min", "h" or empty.
QString unitText(const QString &displayMask);

// Time text by a display mask; fractions are cut to two digits (electronic) or one (hand).
// A time too long for the mask gets the missing minutes or hours in front.
QString timeText(const QString &displayMask, TDateTime time, bool electronicTiming);

// Components of the time of day held in a date-time value (milliseconds rounded).
struct TimeParts {
    int hours = 0, minutes = 0, seconds = 0, millis = 0;
};
TimeParts decodeTime(TDateTime time);

} // namespace timeentry
