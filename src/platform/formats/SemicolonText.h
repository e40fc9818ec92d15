#pragma once
// Semicolon-separated text, the plain exchange format of spreadsheets and older programs: one
// record a line, fields separated by ";", lines ended by CR LF. Files of other programs quote
// loosely or not at all, so the reader takes quotes only where they can be meant as quotes.

#include <QString>
#include <QStringList>

namespace formats {

// One record of a semicolon-separated text.
struct SemicolonRecord {
    int line = 0;       // 1-based line of the text where the record starts
    QString text;       // the record as written: several lines when a quoted field holds breaks
    QStringList fields; // at least one; an empty line gives one empty field
};

// A quotation mark at the start of a field that cannot be meant as quoting.
struct StrayQuote {
    int openLine = 0; // the line of the quotation mark; 0 when the text has none
    // The line of the quotation mark that would close its field (openLine when it closes on the
    // same line); 0 when none closes it.
    int closeLine = 0;
};

// Reads a decoded text record by record. A field that starts with a double quotation mark runs
// to the next single one: ";" and line breaks inside belong to it and "" is one quotation mark.
// Anywhere else a quotation mark is dropped. LF, CR LF and a lone CR all end a line.
//
// Files edited by hand carry quotation marks too many or too few, and read on such a mark would
// join fields, or lines that are records of their own, into one. So a quoted field that takes in
// a ";" or a line break is one field only when
//  - a quotation mark closes it right before a ";", a line break or the end of the text, as
//    every program that writes such a field closes it;
//  - the record it makes has the field count of a neighbouring record: the nearest one before
//    or after it that has no such field (empty lines aside), where there is one;
//  - over line breaks, the line it opens on and the line it closes on do not both, read on their
//    own, have the record's field count: that would be two records read as one.
// Otherwise its quotation mark is stray, as is one that no later one closes: the first is
// reported by strayQuote(), and from the line its record starts on every line is one record with
// all its quotation marks dropped, as texts without quoting were always read.
class SemicolonReader {
public:
    // Reads the text through once, for its stray quotation mark.
    explicit SemicolonReader(const QString &text);
    // The next record into *record; false at the end of the text (a final line break starts no
    // record).
    bool next(SemicolonRecord *record);
    // The first stray quotation mark of the text (openLine 0 when there is none).
    const StrayQuote &strayQuote() const { return stray; }

private:
    void findStrayQuote();

    const QString t;
    qsizetype pos = 0;
    int line = 1;
    // Where every line is read on its own: the start of the record with the stray quotation mark
    // (the end of the text when there is none).
    qsizetype plainFrom = 0;
    StrayQuote stray;
};

// Builds a semicolon-separated text record by record.
class SemicolonWriter {
public:
    enum class Texts {
        // Every text that is not empty in double quotation marks, one inside doubled: the
        // reader above gives back each text whole, ";", quotation marks and line breaks
        // included.
        Quoted,
        // As they are, with every ";" replaced by "," so that no text adds a field (a text of
        // several lines spans several lines); for files that others read and we never read back.
        SeparatorAsComma,
    };
    explicit SemicolonWriter(Texts texts) : mode(texts) {}

    // One field of the current record: a text (an empty one is nothing between separators) or
    // a number, which is never quoted.
    void text(const QString &value);
    void number(qint64 value);
    // Ends the current record with CR LF. Line breaks inside a text are written as they are.
    void endRecord();

    const QString &result() const { return out; }

private:
    void separate();
    Texts mode;
    QString out;
    bool recordStarted = false;
};

} // namespace formats
