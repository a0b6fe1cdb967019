#pragma once

#include "map/TileGrid.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace relaywatch {

// Where the map's tiles come from: a URL template in which {z}, {x} and {y} stand for a
// tile's zoom, column and row. Only http and https templates are taken: the template comes
// from the command line, and must never name a local file or another scheme.
class TileSource {
public:
    static constexpr const char* kOpenStreetMap = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
    // The deepest zoom the standard tile servers draw.
    static constexpr int kMaxZoom = 19;

    // The source for text, or nothing with a reason in error (when given).
    static std::optional<TileSource> fromTemplate(const QString& text, QString* error = nullptr);

    QUrl url(const TileKey& key) const;
    // Whether the tiles come from OpenStreetMap's own servers (*.openstreetmap.org).
    bool isOpenStreetMap() const;

private:
    explicit TileSource(QString text)
        : m_template(std::move(text))
    {
    }
    QString m_template;
};

} // namespace relaywatch
