#pragma once

#include <cstdint>
#include <string_view>

// A 32-bit hash of a call sign for the position file index. Equal texts hash equal; the index
// compares the texts themselves after the hash.
std::uint32_t hashCallsign(std::string_view text) noexcept;

// The same value, read faster: it may read up to 8 bytes past the end of text.
// REQUIRES: the 8 bytes after text are readable (true for the call sign of any record that
// has a position file's shape, which at least eight "|" follow).
std::uint32_t hashCallsignInRecord(std::string_view text) noexcept;
