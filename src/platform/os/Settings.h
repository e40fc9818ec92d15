#pragma once
// The per-user settings store that takes the place of the registry.
// A key path in registry style ("Software\Velka Software\VLK Pistomatikum\Ansicht") names
// the organisation, the application and a section; values are kept in QSettings.

#include <QByteArray>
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

// One key of the settings store, opened from a registry-style path. Backslashes and slashes
// both separate the parts; a leading "Software" is skipped; the next parts are organisation and
// application; the rest is the section (may be empty).
class RegistryKey {
public:
    explicit RegistryKey(const QString &keyPath);
    ~RegistryKey();

    QString organisation() const { return m_org; }
    QString application() const { return m_app; }
    QString section() const { return m_section; }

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
    // Writes pending changes to disk at once; false when the store could not be written.
    bool sync();

private:
    QString fullName(const QString &name) const;
    QString m_org, m_app, m_section;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace os
