#pragma once

#include <cstddef>
#include <string_view>

namespace relaywatch {

// How many times token occurs in parse, overlapping occurrences included ("aa" occurs twice in
// "aaa"). An empty token occurs once at every position, so the result is parse.size(); an empty
// parse gives 0. Case-sensitive.
// The count is a std::size_t rather than a 16-bit integer: a "|" at position 32,767 or later in
// one long record must not turn into a failure that hides every later station.
std::size_t countOccurances(std::string_view parse, std::string_view token) noexcept;

} // namespace relaywatch
