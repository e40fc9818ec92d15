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

// Reads a decoded text record by record. A field that starts with a double quotation mark runs
// to the next single one: ";" and line breaks inside belong to it and "" is one quotation mark.
// Anywhere else a quotation mark is dropped. A quotation mark that no later one closes opens no
// field: from its line on, every line is one record with all its quotation marks dropped, as
// texts without quoting were always read. LF, CR LF and a lone CR all end a line.
class SemicolonReader {
public:
    explicit SemicolonReader(const QString &text) : t(text) {}
    // The next record into *record; false at the end of the text (a final line break starts no
    // record).
    bool next(SemicolonRecord *record);

private:
    const QString t;
    qsizetype pos = 0;
    int line = 1;
    bool quotedFields = true;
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
