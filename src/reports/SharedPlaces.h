#pragma once
// The ranking rule of every list with places: within a group, equal values share the place of
// the first of them and the next different value gets its row number (1, 1, 3); each group
// counts from 1 again. A place limit hides the rows placed after it, but those rows still count,
// so the places after them stay right.

#include <QString>

class SharedPlaces {
public:
    // limit 0 (or less): every row prints.
    explicit SharedPlaces(int limit = 0) : m_limit(limit > 0 ? limit : 0) {}

    // A new group begins: no row counted yet and no previous value.
    void restart()
    {
        m_rows = 0;
        m_place = 0;
        m_hasPrevious = false;
    }

    // Counts the next row of the group with its ranking value and answers its place. Values are
    // compared exactly (a time is the stored day fraction, points are whole numbers).
    int next(double value)
    {
        ++m_rows;
        if (!m_hasPrevious || value != m_previous) {
            m_place = m_rows;
            m_previous = value;
            m_hasPrevious = true;
        }
        return m_place;
    }

    int place() const { return m_place; }
    // Whether the row just counted prints under the limit.
    bool shown() const { return m_limit == 0 || m_place <= m_limit; }
    int limit() const { return m_limit; }

private:
    int m_limit;
    int m_rows = 0;
    int m_place = 0;
    double m_previous = 0;
    bool m_hasPrevious = false;
};

// A stored result takes part in a ranking when its value is above 0 and its status below 2
// (status 1 "gültig" keeps its value). A 0 or a negative value, or any status from "n.a" on, is
// no result, however it reached the row (imports and older files carry such values), so every
// ranked list treats such a row as one without a value. As SQL: the discipline's value where it
// ranks, NULL where it does not.
QString RankingValueSql(const QString &code);
// A points total takes part when it is above 0.
inline bool RanksAsPoints(double total)
{
    return total > 0;
}
// The points total where it ranks, NULL where it does not.
QString RankingPointsSql();

// The last place the result-list dialogs offer, as a limit: the whole number the text is, 0 (no
// limit) for "<alle>" and any other text that is no number.
int PlaceLimitFromText(const QString &text);
