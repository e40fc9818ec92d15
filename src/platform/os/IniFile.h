#pragma once
// The INI files the program reads and writes (setup.ini, the password file, the portable
// settings, competition and school files). Sections and keys are found without regard to case,
// values are kept exactly as written (no list or escape handling), the order of sections and
// keys is kept, and comment lines survive a rewrite. Files are read as UTF-8, or as windows-1252
// when they are not valid UTF-8 (files written by older Windows versions of our programs);
// they are written as UTF-8 through a temporary file. Files shared with the family's Windows
// programs take the encoding Windows1252 instead.

#include <QString>
#include <QStringList>
#include <QList>

namespace os {

class IniFile {
public:
    enum class Encoding {
        // Read as UTF-8, or windows-1252 when the bytes are no UTF-8; written as UTF-8.
        Utf8,
        // The Windows programs' own: read as windows-1252 unless the file starts with a UTF-8
        // byte-order mark; written in windows-1252 with CR LF, or as UTF-8 with a byte-order
        // mark when a character has no windows-1252 byte (no letter becomes "?").
        Windows1252,
    };

    // Loads the file when it exists. With autoSave on (the default), every write goes to the
    // file at once, as callers of single settings expect; otherwise call save().
    explicit IniFile(const QString &fileName, bool autoSave = true,
                     Encoding encoding = Encoding::Utf8);

    QString fileName() const { return m_fileName; }
    bool autoSave() const { return m_autoSave; }
    void setAutoSave(bool on) { m_autoSave = on; }
    // Whether the last load found the file in windows-1252 rather than UTF-8.
    bool wasLegacyEncoded() const { return m_legacy; }

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList sectionKeys(const QString &section) const;
    // "key=value" lines of a section, in file order.
    QStringList sectionValues(const QString &section) const;

    QString readString(const QString &section, const QString &key,
                       const QString &def = QString()) const;
    // Decimal or "0x" hexadecimal; def when missing or not a number.
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    // Integer value: non-zero is true; "true"/"false" are accepted as well.
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    // Accepts both "," and "." as decimal separator.
    double readFloat(const QString &section, const QString &key, double def = 0) const;

    // Each write returns false when the file could not be written (autoSave only).
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value); // "1" / "0"
    // Written with the decimal separator of the user's locale.
    bool writeFloat(const QString &section, const QString &key, double value);
    bool deleteKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);

    // Re-reads the file (an unreadable or missing file gives an empty store).
    void reload();
    // Writes the whole store; false on any error.
    bool save();
    // Whole text as it would be written.
    QString toText() const;
    // Replaces the store by the given text.
    void setText(const QString &text);

    // Decoding rule shared with other readers of legacy text files.
    static QString decode(const QByteArray &bytes, bool *legacy = nullptr);
    static QString decodeWindows1252(const QByteArray &bytes);

private:
    struct Line {
        QString key;   // empty for comments and blank lines
        QString value; // raw value, or the whole comment line
        bool isComment = false;
    };
    struct Section {
        QString name;
        QList<Line> lines;
    };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    Line *findKey(Section *s, const QString &key);
    const Line *findKey(const Section *s, const QString &key) const;
    bool changed();

    QString m_fileName;
    bool m_autoSave = true;
    Encoding m_encoding = Encoding::Utf8;
    bool m_legacy = false;
    bool m_crlf = false;
    QList<Line> m_preamble; // lines before the first section
    QList<Section> m_sections;
};

} // namespace os
