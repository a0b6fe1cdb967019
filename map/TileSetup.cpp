/*
 * Turns the map options into a tile file, a server, both or neither. The tiles option decides the
 * branch, and each branch leaves at most one server text, which a shared last step parses and
 * gives an attribution. The first problem found ends the work with a message.
 */
#include "map/TileSetup.h"

#include "map/MapView.h"

namespace relaywatch {

bool TileSetup::isServer(const QString& text)
{
    return text.contains(QLatin1String("://"));
}

std::optional<TileSetup> TileSetup::make(const MapOptions& options, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<TileSetup> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    TileSetup setup;
    QString server;
    if (options.tiles.isEmpty()) {
        if (!options.fallback.isEmpty())
            return fail(QStringLiteral("--tiles-fallback needs --tiles FILE.mbtiles"));
    } else if (isServer(options.tiles)) {
        if (!options.fallback.isEmpty())
            return fail(QStringLiteral("--tiles-fallback needs --tiles FILE.mbtiles, not a URL"));
        server = options.tiles;
    } else {
        QString problem;
        std::unique_ptr<MbTilesFile> file = MbTilesFile::open(options.tiles, &problem);
        if (!file)
            return fail(QStringLiteral("--tiles %1: %2").arg(options.tiles, problem));
        setup.file = std::move(file);
        server = options.fallback;
    }
    if (!server.isEmpty()) {
        // A file in the setup means the server text came from the fallback option, so the message
        // blames the right one.
        const QString option
            = setup.file ? QStringLiteral("--tiles-fallback") : QStringLiteral("--tiles");
        QString problem;
        setup.server = TileSource::fromTemplate(server, &problem);
        if (!setup.server)
            return fail(QStringLiteral("%1 %2: %3").arg(option, server, problem));
        // An attribution given in the options wins over the built-in one.
        if (!options.attribution.isEmpty())
            setup.serverAttribution = options.attribution;
        else if (setup.server->isOpenStreetMap())
            setup.serverAttribution = QString::fromUtf8(MapView::kAttribution);
    }
    return setup;
}

} // namespace relaywatch
