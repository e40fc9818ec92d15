#include "platform/os/Settings.h"

#include <QCoreApplication>
#include <QSettings>

namespace os {

QString organisationName()
{
    return QStringLiteral("Velka Software");
}

std::unique_ptr<QSettings> userSettings(const QString &application)
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       organisationName(), application);
}

RegistryKey::RegistryKey(const QString &keyPath)
{
    QString p = keyPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    m_org = parts.isEmpty() ? organisationName() : parts.takeFirst();
    m_app = parts.isEmpty() ? QCoreApplication::applicationName() : parts.takeFirst();
    m_section = parts.join(QLatin1Char('/'));
    m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, m_org,
                                             m_app);
}

RegistryKey::~RegistryKey() = default;

QString RegistryKey::fullName(const QString &name) const
{
    // A slash inside a value name would open a sub-group; values never contain one on purpose.
    QString n = name;
    n.replace(QLatin1Char('/'), QLatin1Char('_'));
    return m_section.isEmpty() ? n : m_section + QLatin1Char('/') + n;
}

bool RegistryKey::exists() const
{
    if (m_section.isEmpty())
        return !m_settings->allKeys().isEmpty();
    m_settings->beginGroup(m_section);
    const bool any = !m_settings->allKeys().isEmpty();
    m_settings->endGroup();
    return any;
}

bool RegistryKey::valueExists(const QString &name) const
{
    return m_settings->contains(fullName(name));
}

QStringList RegistryKey::valueNames() const
{
    if (!m_section.isEmpty())
        m_settings->beginGroup(m_section);
    const QStringList keys = m_settings->childKeys();
    if (!m_section.isEmpty())
        m_settings->endGroup();
    return keys;
}

QVariant RegistryKey::read(const QString &name, const QVariant &def) const
{
    return m_settings->value(fullName(name), def);
}

QString RegistryKey::readString(const QString &name, const QString &def) const
{
    const QVariant v = read(name);
    return v.isValid() ? v.toString() : def;
}

int RegistryKey::readInteger(const QString &name, int def) const
{
    const QVariant v = read(name);
    if (!v.isValid())
        return def;
    bool ok = false;
    const int i = v.toString().trimmed().toInt(&ok);
    return ok ? i : def;
}

bool RegistryKey::readBool(const QString &name, bool def) const
{
    const QVariant v = read(name);
    if (!v.isValid())
        return def;
    const QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int i = s.toInt(&ok);
    return ok ? i != 0 : def;
}

QByteArray RegistryKey::readBinary(const QString &name) const
{
    return read(name).toByteArray();
}

void RegistryKey::write(const QString &name, const QVariant &value)
{
    m_settings->setValue(fullName(name), value);
}

void RegistryKey::deleteValue(const QString &name)
{
    m_settings->remove(fullName(name));
}

bool RegistryKey::sync()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

} // namespace os
