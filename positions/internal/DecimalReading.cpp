#include "positions/internal/DecimalReading.h"

#include <charconv>
#include <string>
#include <system_error>

namespace relaywatch {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the longest prefix of text of the form digits [ "." digits ] with at least one
// digit; 0 when text does not start that way.
std::size_t numberLength(std::string_view text)
{
    std::size_t at = 0;
    std::size_t digits = 0;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        std::size_t fraction = at + 1;
        while (fraction < text.size() && isDigit(text[fraction])) {
            ++fraction;
            ++digits;
        }
        if (digits > 0)
            at = fraction;
    }
    return digits > 0 ? at : 0;
}

// Reads the unsigned number that fills all of digits (as checked by numberLength).
std::optional<double> convert(std::string_view digits, bool negative)
{
    double value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return negative ? -value : value;
}

// Splits an optional leading sign off text.
bool takeSign(std::string_view& text)
{
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        const bool negative = text.front() == '-';
        text.remove_prefix(1);
        return negative;
    }
    return false;
}

} // namespace

std::optional<double> readStrictDecimal(std::string_view text) noexcept
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    const bool negative = takeSign(text);
    const std::size_t length = numberLength(text);
    if (length == 0 || length != text.size())
        return std::nullopt;
    return convert(text, negative);
}

std::optional<double> readLenientDecimal(std::string_view text) noexcept
{
    // Position texts are short; a local copy without the spaces keeps the rule simple.
    std::string packed;
    try {
        packed.reserve(text.size());
        for (char c : text)
            if (c != ' ')
                packed.push_back(c);
    } catch (...) {
        return std::nullopt;
    }
    std::string_view rest = packed;
    const bool negative = takeSign(rest);
    const std::size_t length = numberLength(rest);
    if (length == 0)
        return 0.0;
    return convert(rest.substr(0, length), negative);
}

} // namespace relaywatch
