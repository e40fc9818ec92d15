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
    int openLine = 0;  // the line of the quotation mark; 0 when the text has none
    int closeLine = 0; // the line of the quotation mark that would close its field; 0 when none
};

// Reads a decoded text record by record. A field that starts with a double quotation mark runs
// to the next single one: ";" and line breaks inside belong to it and "" is one quotation mark.
// Anywhere else a quotation mark is dropped. LF, CR LF and a lone CR all end a line.
//
// A quoted field that runs over a line break into text holding a ";" (text that reads as a line
// of its own) is taken as quoting only when it closes as a written field closes: before a ";",
// a line break or the end of the text. Otherwise its quotation mark is stray, as is one that no
// later one closes: the first is reported by strayQuote(), and from the line its record starts
// on every line is one record with all its quotation marks dropped, as texts without quoting
// were always read. A quoted line break without a separator after it is always read as quoted.
class SemicolonReader {
public:
    explicit SemicolonReader(const QString &text) : t(text) {}
    // The next record into *record; false at the end of the text (a final line break starts no
    // record).
    bool next(SemicolonRecord *record);
    // The stray quotation mark among the records read so far (openLine 0 while there is none).
    const StrayQuote &strayQuote() const { return stray; }

private:
    const QString t;
    qsizetype pos = 0;
    int line = 1;
    bool quotedFields = true;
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
