#include "positions/CountOccurances.h"

#include <algorithm>

namespace relaywatch {

std::size_t countOccurances(std::string_view parse, std::string_view token) noexcept
{
    if (token.empty())
        return parse.size();
    if (token.size() == 1)
        return static_cast<std::size_t>(std::count(parse.begin(), parse.end(), token.front()));
    std::size_t count = 0;
    // The search resumes one character after the start of each match.
    for (std::size_t at = parse.find(token); at != std::string_view::npos;
         at = parse.find(token, at + 1))
        ++count;
    return count;
}

} // namespace relaywatch
