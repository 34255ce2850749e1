/*
 * Holds the boxes a render adds and answers queries on them. finish buckets each box into
 * 128-pixel bands counted from bandTop, and boxesIn and hitTest read only the bands an area or
 * point falls in. locate builds key-to-box and node-to-box maps lazily on the first call after any
 * add. clear drops everything, while clearBoxes keeps keys and tables for a new placement.
 */
#include "views/display_list.h"

#include <algorithm>

namespace zendrel {

void DisplayList::clear()
{
    m_tables.clear();
    m_keys.clear();
    m_keyNodes.clear();
    clearBoxes();
}

void DisplayList::clearBoxes()
{
    m_boxes.clear();
    m_bands.clear();
    m_located.clear();
    m_locatedNodes.clear();
    // Both maps hold indices into m_boxes, so they must be rebuilt once the boxes are gone.
    m_locatedValid = m_locatedNodesValid = false;
    m_width = m_height = 0;
    m_bandTop = 0;
}

const std::string& DisplayList::keyOf(const DisplayBox& box) const
{
    static const std::string none;
    return box.key >= 0 ? m_keys[std::size_t(box.key)] : none;
}

void DisplayList::finish(int width, int height, int bandTop, int bandBottom)
{
    m_locatedValid = m_locatedNodesValid = false;
    m_width = width;
    m_height = height;
    m_bandTop = bandTop;
    // For example, bandTop 1000 and bandBottom 1300 give a span of 300, so 300 / 128 + 1 = 3
    // bands.
    const int span = (bandBottom < 0 ? height : bandBottom) - bandTop;
    m_bands.assign(std::size_t(std::max(1, span / kBand + 1)), {});
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        const QRect& r = m_boxes[i].rect;
        // Empty rectangles are never indexed, so they can't be hit or returned by boxesIn.
        if (r.isEmpty())
            continue;
        // Clamping puts a box that reaches past either end of the indexed stretch into the first
        // or last band.
        int first = std::max(0, (r.top() - bandTop) / kBand);
        int last = std::min(int(m_bands.size()) - 1, (r.bottom() - bandTop) / kBand);
        for (int b = first; b <= last; ++b)
            m_bands[std::size_t(b)].push_back(std::uint32_t(i));
    }
}

std::vector<std::uint32_t> DisplayList::boxesIn(const QRect& area) const
{
    std::vector<std::uint32_t> out;
    // An area ending above the first band touches no band.
    if (m_bands.empty() || area.isEmpty() || area.bottom() < m_bandTop)
        return out;
    int first = std::max(0, (area.top() - m_bandTop) / kBand);
    int last = std::min(int(m_bands.size()) - 1, (area.bottom() - m_bandTop) / kBand);
    for (int b = first; b <= last; ++b) {
        for (std::uint32_t i : m_bands[std::size_t(b)]) {
            if (m_boxes[i].rect.intersects(area))
                out.push_back(i);
        }
    }
    // A box crossing several bands is collected once per band; sorting and unique restore draw
    // order with each index once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int DisplayList::hitTest(const QPoint& point) const
{
    if (m_bands.empty() || point.y() < m_bandTop)
        return -1;
    int band = (point.y() - m_bandTop) / kBand;
    if (band >= int(m_bands.size()))
        return -1;
    const auto& list = m_bands[std::size_t(band)];
    // Indices in a band ascend in draw order, so walking backwards finds the last-drawn, innermost
    // box first.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (m_boxes[*it].rect.contains(point))
            return int(*it);
    }
    return -1;
}

namespace {

bool standsForValue(const DisplayBox& b)
{
    return b.key >= 0
        && (b.kind == BoxKind::Block || b.kind == BoxKind::TableRow || b.kind == BoxKind::ValueCell
            || b.kind == BoxKind::PreviewCell);
}

// Value key -> the first box that stands for that value.
template <typename Map, typename KeyOf>
void indexValueBoxes(const std::vector<DisplayBox>& boxes, Map& map, KeyOf keyOf)
{
    map.clear();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (standsForValue(boxes[i]))
            map.emplace(keyOf(boxes[i].key), int(i)); // the first box wins
    }
}

} // namespace

int DisplayList::locate(const std::string& key) const
{
    // Built at the first lookup after a render: stepping through matches locates once a step.
    if (!m_locatedValid) {
        // The map's keys are views into m_keys; addKey resets m_locatedValid, so the map is
        // rebuilt before it is read after any key is added.
        indexValueBoxes(m_boxes, m_located, [this](std::int32_t k) { return std::string_view(m_keys[std::size_t(k)]); });
        m_locatedValid = true;
    }
    auto it = m_located.find(key);
    return it == m_located.end() ? -1 : it->second;
}

int DisplayList::locate(NodeId node) const
{
    // Same lazy build as above, keyed by the node stored beside each key.
    if (!m_locatedNodesValid) {
        indexValueBoxes(m_boxes, m_locatedNodes, [this](std::int32_t k) { return m_keyNodes[std::size_t(k)]; });
        m_locatedNodesValid = true;
    }
    auto it = m_locatedNodes.find(node);
    return it == m_locatedNodes.end() ? -1 : it->second;
}

} // namespace zendrel
