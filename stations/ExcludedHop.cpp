/*
 * Tells whether one element is excluded: it starts with "q", or holds TRACE, TCPIP, WIDE, RELAY or
 * CORE anywhere, in capitals. WIDE2-1 matches at its first byte; an empty element does not match.
 */
#include "stations/ExcludedHop.h"

#include <cstddef>

namespace relaywatch {

bool isExcludedHop(std::string_view element) noexcept
{
    if (!element.empty() && element.front() == 'q')
        return true;
    // One pass over the element: each word is looked for where its first letter stands.
    const auto at = [element](std::size_t i, std::string_view word) {
        // The index is below the size, so the subtraction cannot wrap. The comparison below starts
        // at 1 because the switch has already matched the first letter.
        if (element.size() - i < word.size())
            return false;
        for (std::size_t k = 1; k < word.size(); ++k)
            if (element[i + k] != word[k])
                return false;
        return true;
    };
    for (std::size_t i = 0; i < element.size(); ++i) {
        switch (element[i]) {
        case 'T':
            if (at(i, "TRACE") || at(i, "TCPIP"))
                return true;
            break;
        case 'W':
            if (at(i, "WIDE"))
                return true;
            break;
        case 'R':
            if (at(i, "RELAY"))
                return true;
            break;
        case 'C':
            if (at(i, "CORE"))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace relaywatch
