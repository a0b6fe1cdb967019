#pragma once

#include "map/TileGrid.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace relaywatch {

// A tile of one colour that says which tile it is, so a test sees a tile in the wrong place.
inline QColor colourOfTile(const TileKey& key)
{
    return QColor((40 + key.x * 50) % 256, (40 + key.y * 50) % 256, (60 + key.z * 30) % 256);
}

inline QByteArray encodedTile(const TileKey& key, const char* format)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colourOfTile(key));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Writes an MBTiles file as map tools do: the metadata rows given and every tile of keys (by
// their slippy-map numbers, stored with the row flipped as the format wants) in format ("PNG"
// or "JPEG"). False when SQLite could not write it.
inline bool writeMbTiles(const QString& path,
    const std::vector<std::pair<QString, QString>>& metadata, const std::vector<TileKey>& keys,
    const char* format = "PNG")
{
    const QString connection = QStringLiteral("test-mbtiles-writer");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery query(db);
        ok = ok && query.exec(QStringLiteral("CREATE TABLE metadata (name TEXT, value TEXT)"));
        ok = ok
            && query.exec(QStringLiteral("CREATE TABLE tiles (zoom_level INTEGER, tile_column "
                                         "INTEGER, tile_row INTEGER, tile_data BLOB)"));
        ok = ok
            && query.exec(QStringLiteral("CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, "
                                         "tile_column, tile_row)"));
        for (const auto& [name, value] : metadata) {
            ok = ok && query.prepare(QStringLiteral("INSERT INTO metadata VALUES (?, ?)"));
            query.addBindValue(name);
            query.addBindValue(value);
            ok = ok && query.exec();
        }
        for (const TileKey& key : keys) {
            ok = ok && query.prepare(QStringLiteral("INSERT INTO tiles VALUES (?, ?, ?, ?)"));
            query.addBindValue(key.z);
            query.addBindValue(key.x);
            query.addBindValue((1 << key.z) - 1 - key.y);
            query.addBindValue(encodedTile(key, format));
            ok = ok && query.exec();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace relaywatch
