#include "map/LabelPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace relaywatch {

namespace {

constexpr double kCell = 48; // the side of a cell of the box index, in pixels
constexpr int kRings = 3; // the spot next to the point, then two further out

// Boxes by the cells of the view they touch, so a candidate is checked against its neighbours
// only. Boxes beyond the view are kept in the edge cells.
class BoxIndex {
public:
    BoxIndex(double width, double height)
        : m_columns(std::max(1, static_cast<int>(std::ceil(width / kCell))))
        , m_rows(std::max(1, static_cast<int>(std::ceil(height / kCell))))
        , m_cells(static_cast<std::size_t>(m_columns) * m_rows)
    {
    }

    void add(const LabelBox& box)
    {
        const int index = static_cast<int>(m_boxes.size());
        m_boxes.push_back(box);
        forCells(box, [&](std::vector<int>& cell) { cell.push_back(index); });
    }

    // The area of box covered by the boxes, each counted once per box.
    double covered(const LabelBox& box, bool firstOnly)
    {
        ++m_query;
        double area = 0;
        forCells(box, [&](std::vector<int>& cell) {
            if (firstOnly && area > 0)
                return;
            for (const int index : cell) {
                if (m_seen.size() <= static_cast<std::size_t>(index))
                    m_seen.resize(m_boxes.size(), 0);
                if (m_seen[index] == m_query)
                    continue;
                m_seen[index] = m_query;
                const LabelBox& other = m_boxes[index];
                if (!box.overlaps(other))
                    continue;
                const double w = std::min(box.left + box.width, other.left + other.width)
                    - std::max(box.left, other.left);
                const double h = std::min(box.top + box.height, other.top + other.height)
                    - std::max(box.top, other.top);
                area += std::max(w, 0.01) * std::max(h, 0.01);
                if (firstOnly)
                    return;
            }
        });
        return area;
    }

private:
    template <typename F> void forCells(const LabelBox& box, F&& f)
    {
        const auto column = [&](double x) {
            return std::clamp(static_cast<int>(std::floor(x / kCell)), 0, m_columns - 1);
        };
        const auto row = [&](double y) {
            return std::clamp(static_cast<int>(std::floor(y / kCell)), 0, m_rows - 1);
        };
        if (!std::isfinite(box.left) || !std::isfinite(box.top))
            return;
        const int c1 = column(box.left + box.width);
        const int r1 = row(box.top + box.height);
        for (int r = row(box.top); r <= r1; ++r) {
            for (int c = column(box.left); c <= c1; ++c)
                f(m_cells[static_cast<std::size_t>(r) * m_columns + c]);
        }
    }

    int m_columns;
    int m_rows;
    std::vector<std::vector<int>> m_cells;
    std::vector<LabelBox> m_boxes;
    std::vector<unsigned> m_seen;
    unsigned m_query = 0;
};

bool inside(const LabelBox& box, double width, double height)
{
    return box.left >= 0 && box.top >= 0 && box.left + box.width <= width
        && box.top + box.height <= height;
}

} // namespace

std::vector<LabelPlacement> placeMapLabels(const std::vector<LabelRequest>& labels,
    const std::vector<LabelBox>& obstacles, double width, double height,
    const LabelSpacing& spacing)
{
    BoxIndex taken(width, height);
    for (const LabelBox& box : obstacles)
        taken.add(box);
    const double marker = spacing.markerRadius + 1;
    for (const LabelRequest& label : labels)
        taken.add({ label.x - marker, label.y - marker, 2 * marker, 2 * marker });

    std::vector<LabelPlacement> placements;
    placements.reserve(labels.size());
    for (const LabelRequest& label : labels) {
        const double w = label.width;
        const double h = label.ascent + label.descent;
        const double g = spacing.gap;
        const double r = spacing.markerRadius;
        // Top left corners of the text's box, nearest first: right and up (where a label
        // usually sits), right and down, left and up, left and down, above, below, right, left.
        const auto near = [&](int direction, double out) -> std::pair<double, double> {
            const double x = label.x;
            const double y = label.y;
            switch (direction) {
            case 0: // the baseline g above the point, as map labels have always sat
                return { x + g + out, y - g - out - label.ascent };
            case 1:
                return { x + g + out, y + g + out };
            case 2:
                return { x - g - out - w, y - g - out - label.ascent };
            case 3:
                return { x - g - out - w, y + g + out };
            case 4:
                return { x - w / 2, y - g - r - out - h };
            case 5:
                return { x - w / 2, y + g + r + out };
            case 6:
                return { x + g + r + out * 1.5, y - h / 2 };
            default:
                return { x - g - r - out * 1.5 - w, y - h / 2 };
            }
        };
        LabelPlacement best;
        bool placed = false;
        double leastCovered = std::numeric_limits<double>::infinity();
        for (int ring = 0; ring < kRings && !placed; ++ring) {
            const double out = ring * (h + g);
            for (int direction = 0; direction < 8; ++direction) {
                const auto [left, top] = near(direction, out);
                const LabelBox box { left - 1, top - 1, w + 2, h + 2 };
                const bool visible = inside(box, width, height);
                if (visible && taken.covered(box, true) == 0) {
                    best = { left, top + label.ascent, box, ring > 0 };
                    placed = true;
                    break;
                }
                // Near the point only: a label far off that still covers something helps no one.
                if (ring == 0) {
                    const double cover = taken.covered(box, false) + (visible ? 0 : 1e6);
                    if (cover < leastCovered) {
                        leastCovered = cover;
                        best = { left, top + label.ascent, box, false };
                    }
                }
            }
        }
        taken.add(best.box);
        placements.push_back(best);
    }
    return placements;
}

} // namespace relaywatch
