#pragma once
// The print job of the multi-event badge evaluation ("Auswertung DLV-Mehrkampfabzeichen"):
// every participant, neither absent nor without scoring, relay teams included, is held against
// the badge table for 3, 4, 5, 7 and 10 events; the badges reached print grouped by level with
// the built-in template "FR3_Liste_DLVMKAbzeichen". Nothing is written to the participant table.

#include <QString>

#include <functional>
#include <memory>

class TPrintMemoryTable;

namespace db {
class Query;
}

// The built-in template of the list.
inline const QString DLVMehrkampfabzeichenTemplate = QStringLiteral("FR3_Liste_DLVMKAbzeichen");

// The five passes into the memory table (one row per participant and number of events: PSUM the
// points of the row's badge disciplines, -1 without a badge-table row; PDiff PSUM minus the gold
// limit; Abzeichen 1 gold, 2 silver, 3 bronze, 0 none), then qy opened on the badges reached:
// gold before silver before bronze, more events first, then by sex code, then the larger margin
// over the gold limit. The table lives as long as the returned guard. Errors of the database
// reach the caller (the guard has dropped the table by then). pass, when set, is told the text of
// each pass ("Berechnung 3-Kampf").
std::unique_ptr<TPrintMemoryTable> SelectDLVMehrkampfabzeichen(
    db::Query &qy, const std::function<void(const QString &)> &pass = {});

// The job: evaluates and shows the list in the report window. An error while selecting the rows
// is reported ("Fehler bei Auswahl der Druckdaten") and nothing is printed; nobody reaching a
// badge gives the usual notice.
void PrintDLVMehrkampfabzeichen();
