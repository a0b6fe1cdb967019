#pragma once

#include <cstddef>
#include <string_view>

namespace relaywatch {

// Searches through the bytes of a position file for the few bytes that structure it.

// Where the "|" of a text stand: how many there are and the first kMax of them.
struct FieldBars {
    static constexpr std::size_t kMax = 6;

    std::size_t count = 0; // all "|" of the text
    std::size_t at[kMax] = {}; // positions of the first min(count, kMax)
};

// Position of the first ",", CR or LF in text, or text.size() when there is none.
std::size_t findItemEnd(std::string_view text) noexcept;

// The "|" of text.
FieldBars findBars(std::string_view text) noexcept;

} // namespace relaywatch
