#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace relaywatch {

// The whole content of the file at path, or "<missing>" when it cannot be read.
inline QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace relaywatch
