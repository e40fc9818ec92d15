#pragma once
// The report variables: what "[Wettkampf.Bezeichnung]", "[Teilnehmer.Startnummer]", "[Datum]"
// and the other names of the templates print. The competition comes from the competition
// settings, the participant from the row being printed, the user's choices from the print state.

#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Row;
}

// The value of a variable for the row being printed (nullptr or an inactive row: the report has
// no data set). nullopt leaves the name to the report engine: names outside the groups
// "Wettkampf.", "Auswahl." and "Teilnehmer." that are none of ours, and every participant name
// while there is no row. A member a group does not know, and any value that cannot be read (a
// column the row lacks), gives an empty text.
std::optional<QString> ReportVariables(const QString &VarName, const db::Row *row);

// What several variables of one row share, worked out once for the row: a card prints each of
// its discipline slots from the same list of the participant's disciplines. A preparation keeps
// one and tells it the index of the row being printed; a new index starts it afresh.
class ReportRowValues {
public:
    void setRow(int row);
    // The row's disciplines as the discipline list names them, worked out on the first call for
    // the row.
    const QStringList &disciplines(const db::Row &row);

private:
    int m_row = -1;
    std::optional<QStringList> m_disciplines;
};

// As above; with values, what the row's variables share is taken from there.
std::optional<QString> ReportVariables(const QString &VarName, const db::Row *row,
                                       ReportRowValues *values);

// Every name a template may use, as the designer offers them ("Teilnehmer.Disziplin_1" to
// "Teilnehmer.Disziplin_10" stand for the slots).
QStringList ReportVariableNames();
