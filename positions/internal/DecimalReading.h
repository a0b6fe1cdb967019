#pragma once

#include <optional>
#include <string_view>

namespace relaywatch {

// The two readings of decimal numbers used by the position text conversion. Both accept only
// plain decimal numbers: an optional "+" or "-" directly before the digits, decimal digits and
// at most one "." (with at least one digit before or after it). They never follow the locale, and
// they take no exponents ("1e5"), no radix prefixes ("0x"), no digit grouping, no "inf" or
// "nan". The value is the correctly rounded double of the decimal text.

// The whole of text must be one number; spaces (not tabs) around it are allowed.
// Returns nullopt for an empty text, any other character, or a value beyond the range of double.
std::optional<double> readStrictDecimal(std::string_view text) noexcept;

// Spaces are ignored wherever they stand, and the longest leading part that forms a number is
// read: "1.2.3" reads 1.2, "12W" reads 12, "- 5" reads -5. A text that does not begin with a
// number (empty, "W", "-", ".") reads 0.
// Returns nullopt only for a value beyond the range of double.
std::optional<double> readLenientDecimal(std::string_view text) noexcept;

} // namespace relaywatch
