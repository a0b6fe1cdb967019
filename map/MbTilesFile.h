#pragma once

#include "map/TileGrid.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace relaywatch {

// An MBTiles file: map tiles in an SQLite database (tables metadata(name, value) and
// tiles(zoom_level, tile_column, tile_row, tile_data)), read through Qt SQL's SQLite driver and
// never written. Rows are numbered from the south edge (TMS); TileKey numbers them from the
// north, so a row is flipped on the way in. Raster tiles only: PNG, JPEG, or WebP
// where Qt's WebP plugin is installed.
class MbTilesFile {
public:
    // West, south, east and north edges in degrees.
    struct Bounds {
        double west = -180;
        double south = -85.0511;
        double east = 180;
        double north = 85.0511;
    };

    // Opens path read-only and checks it: an SQLite database with both tables, raster tiles,
    // at least one tile. Nothing, with a reason in error, when it is not such a file.
    static std::unique_ptr<MbTilesFile> open(const QString& path, QString* error = nullptr);
    ~MbTilesFile();
    MbTilesFile(const MbTilesFile&) = delete;
    MbTilesFile& operator=(const MbTilesFile&) = delete;

    QString path() const { return m_path; }
    // The metadata's name, or the file's name without its folder.
    QString name() const { return m_name; }
    // The metadata's attribution as plain text (map tools write HTML there); may be empty.
    QString attribution() const { return m_attribution; }
    int minZoom() const { return m_minZoom; }
    int maxZoom() const { return m_maxZoom; }
    Bounds bounds() const { return m_bounds; }

    // Whether the file can hold key: its zoom within the file's range and the tile touching the
    // file's bounds.
    bool covers(const TileKey& key) const;
    // The tile's bytes, an empty array when the file lacks it, or nothing (with a reason in
    // error) when the file could not be read.
    std::optional<QByteArray> read(const TileKey& key, QString* error = nullptr) const;

private:
    MbTilesFile() = default;

    QString m_path;
    QString m_connection;
    QString m_name;
    QString m_attribution;
    int m_minZoom = 0;
    int m_maxZoom = 0;
    Bounds m_bounds;
};

} // namespace relaywatch
