#pragma once

#include <QString>
#include <QStringList>

namespace relaywatch {

// A folder listing without relay history's rwatch.db (and its WAL and shared memory), which the
// history tests cover: for runs that are about the list's files.
inline QStringList withoutHistory(QStringList names)
{
    names.removeIf([](const QString& name) { return name.startsWith(QLatin1String("rwatch.db")); });
    return names;
}

} // namespace relaywatch
