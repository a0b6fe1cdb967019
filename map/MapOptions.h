#pragma once

#include <QString>

namespace relaywatch {

// How the map window gets its tiles.
struct MapOptions {
    // Tile URL template with {z}, {x} and {y} (see TileSource), or an MBTiles file (see
    // MbTilesFile); empty draws the grid alone.
    QString tiles;
    // With an MBTiles file: the URL template of a server for the tiles the file lacks.
    QString fallback;
    // What the server's tiles are attributed to; empty: OpenStreetMap's words with their
    // server, none with another.
    QString attribution;
    // The tiles' disk cache; empty means "tiles" in the user's cache folder.
    QString cacheFolder;
    // Wait before a failed tile is tried again; it doubles with every failure.
    int retryMs = 5000;
    // Keep the window's size, place and view in the program's settings (the program does;
    // a window made for a test leaves the user's settings alone).
    bool remember = false;
};

} // namespace relaywatch
