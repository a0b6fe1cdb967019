#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <utility>

namespace relaywatch {

// A home of the test's own: HOME and the XDG settings, data and cache folders point into a
// temporary folder while it lives, so no test reads or writes the user's settings or files.
// Make it before the first QSettings or QStandardPaths call of the process.
class IsolatedHome {
public:
    IsolatedHome()
    {
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            m_saved.append({ name, qgetenv(name) });
        qputenv("HOME", QFile::encodeName(m_folder.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path("cache")));
    }
    ~IsolatedHome()
    {
        for (const auto& [name, value] : m_saved)
            qputenv(name, value);
    }
    IsolatedHome(const IsolatedHome&) = delete;
    IsolatedHome& operator=(const IsolatedHome&) = delete;

    QString path(const QString& name = {}) const
    {
        return name.isEmpty() ? m_folder.path() : QDir(m_folder.path()).filePath(name);
    }

private:
    QTemporaryDir m_folder;
    QList<std::pair<const char*, QByteArray>> m_saved;
};

} // namespace relaywatch
