#pragma once
// The per-user settings store that takes the place of the registry.
// A key path in registry style ("Software\Velka Software\VLK Pistomatikum\Ansicht") names
// the organisation, the application and a section; values are kept in the file that QSettings
// uses for them (~/.config/<organisation>/<application>.conf, in QSettings' INI layout, so that
// files written by earlier versions and by QSettings read alike).
//
// QSettings itself is not used for writing: on this Qt it saves through a QSaveFile that commits
// a short file on a full disk and still reports success. The store reads the file itself and
// writes it whole through the safe-write path, merging its own changes into what is on disk at
// that moment (another program of ours may have saved meanwhile).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QSettings;

namespace os {

// Organisation under which every program of the maker keeps its settings.
QString organisationName();

// QSettings of an application of the maker ("VLK Pistomatikum").
std::unique_ptr<QSettings> userSettings(const QString &application);

// The settings of one file in QSettings' INI layout: keys with "/" between group and name, in
// the order of the file.
class SettingsText {
public:
    static SettingsText parse(const QByteArray &bytes);
    QByteArray toBytes() const;

    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    QStringList keys() const;

private:
    QList<QPair<QString, QVariant>> m_entries;
};

// One key of the settings store, opened from a registry-style path. Backslashes and slashes
// both separate the parts; a leading "Software" is skipped; the next parts are organisation and
// application; the rest is the section (may be empty).
class RegistryKey {
public:
    explicit RegistryKey(const QString &keyPath);
    // Writes what sync() has not written yet, as QSettings did; call sync() to learn whether the
    // file was saved.
    ~RegistryKey();
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;

    QString organisation() const { return m_org; }
    QString application() const { return m_app; }
    QString section() const { return m_section; }
    QString fileName() const { return m_file; }

    // Whether the key holds any value (or sub-key).
    bool exists() const;
    bool valueExists(const QString &name) const;
    QStringList valueNames() const;

    QVariant read(const QString &name, const QVariant &def = QVariant()) const;
    QString readString(const QString &name, const QString &def = QString()) const;
    int readInteger(const QString &name, int def = 0) const;
    bool readBool(const QString &name, bool def = false) const;
    QByteArray readBinary(const QString &name) const;

    void write(const QString &name, const QVariant &value);
    void writeString(const QString &name, const QString &value) { write(name, value); }
    void writeInteger(const QString &name, int value) { write(name, value); }
    void writeBool(const QString &name, bool value) { write(name, value ? 1 : 0); }
    void writeBinary(const QString &name, const QByteArray &value) { write(name, value); }
    void deleteValue(const QString &name);
    // Writes a value of another section of the same file (several sections saved in one go).
    void writeIn(const QString &section, const QString &name, const QVariant &value);

    // Writes the pending changes of the file (of every key of the process, as QSettings does) to
    // disk at once, the whole file or nothing. False when the file
    // could not be written; *reason then gets the German cause where one is known. The changes
    // stay pending, so a later sync may still save them.
    bool sync(QString *reason = nullptr);

private:
    QString fullName(const QString &section, const QString &name) const;
    // The file as it is on disk, with the changes of the process not yet saved.
    void reload();
    QString m_org, m_app, m_section, m_file;
    SettingsText m_text;
    // Whether this key made changes that no sync has saved yet.
    bool m_changed = false;
};

} // namespace os
