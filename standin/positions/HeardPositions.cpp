#include "HeardPositions.h"

#include <algorithm>
#include <iterator>

namespace relaywatch {

HeardPositions::HeardPositions(std::size_t limit)
    : m_limit(limit)
{
    m_index.reserve(std::min<std::size_t>(limit, 4096));
}

bool HeardPositions::record(const HeardPosition& position)
{
    if (position.name.empty())
        return false;
    ++m_version;
    if (const auto found = m_index.find(position.name); found != m_index.end()) {
        HeardPosition& known = *found->second;
        m_order.splice(m_order.end(), m_order, found->second);
        // The name is the key and stays; assigning the rest reuses what the strings hold.
        known.heardAt = position.heardAt;
        known.symbolTable = position.symbolTable;
        known.symbolCode = position.symbolCode;
        known.latitudeText = position.latitudeText;
        known.longitudeText = position.longitudeText;
        known.feed = position.feed;
        known.ambiguity = position.ambiguity;
        known.path = position.path;
        known.sender = position.sender;
        return false;
    }
    bool droppedOne = false;
    if (m_index.size() >= m_limit) {
        m_index.erase(m_order.front().name);
        m_order.pop_front();
        ++m_dropped;
        droppedOne = true;
    }
    m_order.push_back(position);
    const auto added = std::prev(m_order.end());
    m_index.emplace(added->name, added);
    return droppedOne;
}

bool HeardPositions::forget(std::string_view name)
{
    const auto found = m_index.find(name);
    if (found == m_index.end())
        return false;
    const auto node = found->second;
    m_index.erase(found);
    m_order.erase(node);
    ++m_version;
    return true;
}

const HeardPosition* HeardPositions::find(std::string_view name) const
{
    const auto found = m_index.find(name);
    return found == m_index.end() ? nullptr : &*found->second;
}

} // namespace relaywatch
