#pragma once

#include <cstddef>
#include <string_view>

namespace relaywatch {

// Searches through the bytes of a position file: for the few bytes that structure it, and for
// a call sign.

// Where the "|" of a text stand: how many there are and the first kMax of them.
struct FieldBars {
    static constexpr std::size_t kMax = 6;

    std::size_t count = 0; // all "|" of the text
    std::size_t at[kMax] = {}; // positions of the first min(count, kMax)
};

// Whether c ends an item of a position file: a ",", CR or LF.
inline bool isItemEnd(char c) noexcept
{
    return c == ',' || c == '\r' || c == '\n';
}

// Position of the first ",", CR or LF in text, or text.size() when there is none.
std::size_t findItemEnd(std::string_view text) noexcept;

// The "|" of text.
FieldBars findBars(std::string_view text) noexcept;

// Position of the first occurrence of pattern in text at or after from, or
// std::string_view::npos; an empty pattern occurs at from (when from <= text.size()). Compares
// two bytes of the pattern at 32 or 16 positions at a time, which keeps a search through a
// file of many megabytes near the speed of memory.
std::size_t findText(
    std::string_view text, std::string_view pattern, std::size_t from = 0) noexcept;

// The same without the instructions chosen at run time; the two must agree.
std::size_t findTextPortable(
    std::string_view text, std::string_view pattern, std::size_t from = 0) noexcept;

} // namespace relaywatch
