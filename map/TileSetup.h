#pragma once

#include "map/MapOptions.h"
#include "map/MbTilesFile.h"
#include "map/TileSource.h"

#include <QString>

#include <memory>
#include <optional>

namespace relaywatch {

// The map's tile sources as MapOptions name them: an MBTiles file, a server, or a file with a
// server behind it for the tiles the file lacks; and what the server's tiles are attributed to.
struct TileSetup {
    std::shared_ptr<const MbTilesFile> file;
    std::optional<TileSource> server;
    QString serverAttribution;

    bool empty() const { return !file && !server; }

    // The setup, or nothing with the reason in error (naming the option at fault). Opens the
    // MBTiles file: needs a QCoreApplication for Qt's SQL driver.
    static std::optional<TileSetup> make(const MapOptions& options, QString* error = nullptr);
    // Whether --tiles text names a server (a URL) rather than a file.
    static bool isServer(const QString& text);
};

} // namespace relaywatch
