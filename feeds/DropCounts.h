#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace relaywatch {

// How many lines or frames a feed dropped, by reason, in the order the reasons first came up.
class DropCounts {
public:
    // Counts count more for reason, a short text ("too long").
    void add(std::string_view reason, std::uint64_t count = 1);
    std::uint64_t total() const;
    // How many were dropped for reason; 0 when none was.
    std::uint64_t count(const std::string& reason) const;
    // "" when nothing was dropped; else e.g. "3 lines dropped (2 too long, 1 no colon)",
    // with noun "line" or "frame".
    std::string text(const char* noun) const;

private:
    std::vector<std::pair<std::string, std::uint64_t>> m_counts;
};

} // namespace relaywatch
