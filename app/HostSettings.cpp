/*
 * Looks up one text value in the per-user settings, with the place of the section depending on the
 * platform.
 */
#include "app/HostSettings.h"

#include <QSettings>
#include <QString>

namespace relaywatch {

std::string QtHostSettingsStore::readText(const std::string& application,
    const std::string& section, const std::string& key, const std::string& defaultValue) const
{
    const QString app = QString::fromLocal8Bit(application);
    const QString sect = QString::fromLocal8Bit(section);
    const QString name = QString::fromLocal8Bit(key);
#ifdef Q_OS_WIN
    QSettings settings(QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\")
            + app + QLatin1Char('\\') + sect,
        QSettings::NativeFormat);
    // The section is already the last part of the registry path above.
    const QString keyPath = name;
#else
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, app, sect);
    const QString keyPath = sect + QLatin1Char('/') + name;
#endif
    const QVariant value = settings.value(keyPath);
    // Only an absent key gives the default: a value stored as empty text comes back empty.
    if (!value.isValid())
        return defaultValue;
    return value.toString().toLocal8Bit().toStdString();
}

} // namespace relaywatch
