/*
 * Keeps one entry per reason in a small list searched from the front, which preserves first-seen
 * order for text().
 */
#include "feeds/DropCounts.h"

namespace relaywatch {

void DropCounts::add(std::string_view reason, std::uint64_t count)
{
    // A zero count must not create an entry, or text() would list a reason with "0".
    if (count == 0)
        return;
    for (auto& [name, n] : m_counts) {
        if (name == reason) {
            n += count;
            return;
        }
    }
    m_counts.emplace_back(reason, count);
}

std::uint64_t DropCounts::total() const
{
    std::uint64_t sum = 0;
    for (const auto& entry : m_counts)
        sum += entry.second;
    return sum;
}

std::uint64_t DropCounts::count(const std::string& reason) const
{
    for (const auto& [name, n] : m_counts) {
        if (name == reason)
            return n;
    }
    return 0;
}

std::string DropCounts::text(const char* noun) const
{
    const std::uint64_t sum = total();
    if (sum == 0)
        return {};
    // The plural follows the sum: a single drop gives "1 line dropped (1 too long)", two give "2
    // lines dropped (2 too long)".
    std::string text = std::to_string(sum) + " " + noun + (sum == 1 ? "" : "s") + " dropped (";
    for (std::size_t i = 0; i < m_counts.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(m_counts[i].second) + " " + m_counts[i].first;
    }
    text += ")";
    return text;
}

} // namespace relaywatch
