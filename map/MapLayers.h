#pragma once

#include "map/LabelPlacement.h"
#include "map/MapDrawing.h"
#include "map/MapGrid.h"
#include "map/MapProjection.h"
#include "map/ScaleBar.h"

#include <QFont>
#include <QRectF>

#include <vector>

class QPainter;

namespace relaywatch {

class HaloText;
class PlacedLabels;
class ScaledTiles;
class TileLoader;

// Where the map's fixed parts sit in a view: the legend at the top right, the scale at the
// bottom left, the tiles' attribution (when there are tiles) at the bottom right.
struct OverlayLayout {
    QRectF legend;
    QRectF scale;
    QRectF attribution;
    ScaleBar kilometres;
    ScaleBar miles;

    // The boxes grid labels must keep clear of.
    std::vector<LabelBox> reserved() const;
};

// Paints the layers of the map, bottom to top; font is the view's font, halo draws outlined
// text and must outlive the layers.
// A label of the add-on's drawing as placed on the screen.
struct PlacedMapLabel {
    std::size_t item = 0; // its index in the drawing
    QPointF point; // where the add-on put it
    LabelPlacement placement;
};

class MapLayers {
public:
    static constexpr double kMarkerRadius = 3;
    static constexpr double kLabelGap = 5; // from the marker to the text
    static constexpr double kGridSpacing = 70; // least pixels between grid lines

    MapLayers(const MapProjection& view, const QFont& font, bool tiles, HaloText& halo);

    OverlayLayout layout() const { return m_layout; }
    // The tiles' attribution at the bottom right; empty shows none. Set before the grid is
    // painted, whose labels keep clear of it.
    void setAttribution(const QString& text);
    // Where paintTiles keeps tiles it scaled, for the next repaint at the same zoom; none
    // (the default) scales every tile as it is drawn. Must outlive the layers.
    void setScaledTiles(ScaledTiles* copies) { m_scaled = copies; }
    // Where paintDrawing keeps the labels' places for the next repaint, which places them
    // again only when something they follow from changed; none (the default) places them on
    // every repaint. Must outlive the layers.
    void setPlacedLabels(PlacedLabels* places) { m_places = places; }
    QString attribution() const { return m_attribution; }
    QFont gridFont() const;
    QFont legendFont() const;
    // A label's font as the add-on asked for it.
    QFont labelFont(const MapText& label) const;

    void paintBackground(QPainter& painter) const;
    // Tiles in memory, or a coarser tile scaled up while a tile is still missing, over the
    // background (paintBackground) wherever no tile covers the view. Returns the origins
    // (TileLoader::Origin) of the tiles drawn, or'ed.
    int paintTiles(QPainter& painter, const TileLoader& tiles) const;
    // Lines and their labels; a label that would be cut at an edge, or would cover another
    // label or a fixed part of the map, is left out.
    void paintGrid(QPainter& painter) const;
    // Lines, then every label's point, then the labels, each placed (placeLabels) clear of
    // the others, the points and the grid's labels painted before.
    void paintDrawing(QPainter& painter, const std::vector<MapItem>& drawing) const;
    // Where paintDrawing puts the labels that can show, in drawing order.
    std::vector<PlacedMapLabel> placeLabels(const std::vector<MapItem>& drawing) const;
    // The grid labels the last paintGrid drew.
    const std::vector<LabelBox>& gridLabels() const { return m_gridBoxes; }
    void paintOverlays(QPainter& painter) const;

private:
    OverlayLayout makeLayout() const;
    // What the add-on's labels keep clear of: the fixed parts and the grid's labels.
    std::vector<LabelBox> labelObstacles() const;
    void paintLine(QPainter& painter, const MapLine& line) const;

    const MapProjection& m_view;
    const QFont m_font;
    const bool m_tiles;
    HaloText& m_halo;
    ScaledTiles* m_scaled = nullptr;
    PlacedLabels* m_places = nullptr;
    QString m_attribution;
    OverlayLayout m_layout;
    // The grid labels the last paintGrid drew.
    mutable std::vector<LabelBox> m_gridBoxes;
};

} // namespace relaywatch
