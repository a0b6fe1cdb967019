#pragma once

#include <string>
#include <string_view>

namespace relaywatch {

// text without its leading and trailing space characters (only ' '; tabs stay). The result
// always points into text, also when it is empty.
inline std::string_view trimSpaces(std::string_view text) noexcept
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return text.substr(text.size());
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

inline std::string trimmedSpaces(std::string_view text)
{
    return std::string(trimSpaces(text));
}

} // namespace relaywatch
