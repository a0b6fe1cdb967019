/*
 * Holds a single set of label places and hands it back only while all four inputs still compare
 * equal. Storing replaces that set, so a pointer or reference taken earlier must not be used after
 * the next store.
 */
#include "map/PlacedLabels.h"

#include <utility>

namespace relaywatch {

const std::vector<PlacedMapLabel>* PlacedLabels::find(const MapProjection& view, const QFont& font,
    const std::vector<LabelBox>& obstacles, const std::vector<MapItem>& drawing) const
{
    if (!m_kept || !(m_kept->view == view) || m_kept->font != font || m_kept->obstacles != obstacles
        || m_kept->drawing != drawing)
        return nullptr;
    return &m_kept->placed;
}

const std::vector<PlacedMapLabel>& PlacedLabels::store(const MapProjection& view, const QFont& font,
    const std::vector<LabelBox>& obstacles, const std::vector<MapItem>& drawing,
    std::vector<PlacedMapLabel> placed)
{
    m_kept = Kept { view, font, obstacles, drawing, std::move(placed) };
    return m_kept->placed;
}

} // namespace relaywatch
