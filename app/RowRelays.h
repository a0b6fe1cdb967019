#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace relaywatch {

// The relay names of a row's relay list (every name is followed by a comma), as history names
// them; empty names left out.
inline std::vector<std::string> rowRelays(std::string_view relays)
{
    std::vector<std::string> names;
    for (std::size_t start = 0, comma = relays.find(','); comma != std::string_view::npos;
         start = comma + 1, comma = relays.find(',', start)) {
        if (comma > start)
            names.emplace_back(relays.substr(start, comma - start));
    }
    return names;
}

} // namespace relaywatch
