#pragma once

#include "map/MapDrawing.h"
#include "map/MapGrid.h"
#include "map/MapLayers.h"
#include "map/MapProjection.h"

#include <QFont>

#include <optional>
#include <vector>

namespace relaywatch {

// The labels' places of the last repaint, kept while everything they follow from is as it
// was: the view, the view's font, the boxes labels keep clear of and the drawing itself.
// Placing a busy plot's labels is a good part of a repaint, and most repaints (a tile's
// arrival, a window uncovered) change none of these.
class PlacedLabels {
public:
    // The places stored for these, or nullptr when any of them differs.
    const std::vector<PlacedMapLabel>* find(const MapProjection& view, const QFont& font,
        const std::vector<LabelBox>& obstacles, const std::vector<MapItem>& drawing) const;
    // Keeps placed as the places for these; returns them as kept.
    const std::vector<PlacedMapLabel>& store(const MapProjection& view, const QFont& font,
        const std::vector<LabelBox>& obstacles, const std::vector<MapItem>& drawing,
        std::vector<PlacedMapLabel> placed);

private:
    struct Kept {
        MapProjection view;
        QFont font;
        std::vector<LabelBox> obstacles;
        std::vector<MapItem> drawing;
        std::vector<PlacedMapLabel> placed;
    };
    std::optional<Kept> m_kept;
};

} // namespace relaywatch
