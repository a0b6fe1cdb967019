#pragma once

#include <string>
#include <string_view>

// Removes leading and trailing space characters (only ' '; tabs stay).
inline std::string_view trimSpaces(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

inline std::string trimmedSpaces(std::string_view text)
{
    return std::string(trimSpaces(text));
}
