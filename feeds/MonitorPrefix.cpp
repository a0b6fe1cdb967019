#include "feeds/MonitorPrefix.h"

namespace relaywatch {

namespace {

constexpr std::size_t kLongestTag = 48;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Digits at every "9" of shape, the other bytes as they stand.
bool matchesShape(std::string_view text, std::string_view shape)
{
    if (text.size() < shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '9' ? !isDigit(text[i]) : text[i] != shape[i])
            return false;
    }
    return true;
}

// A leading time stamp and the blanks after it; 0 when there is none.
std::size_t timeStampLength(std::string_view line)
{
    if (!matchesShape(line, "9999-99-99") || line.size() < 19)
        return 0;
    if (line[10] != 'T' && line[10] != ' ')
        return 0;
    if (!matchesShape(line.substr(11), "99:99:99"))
        return 0;
    std::size_t at = 19;
    if (at < line.size() && (line[at] == '.' || line[at] == ',')) {
        std::size_t digits = at + 1;
        while (digits < line.size() && isDigit(line[digits]))
            ++digits;
        if (digits == at + 1)
            return 0;
        at = digits;
    }
    if (at < line.size() && line[at] == 'Z') {
        ++at;
    } else if (at < line.size() && (line[at] == '+' || line[at] == '-')) {
        const std::string_view zone = line.substr(at + 1);
        if (matchesShape(zone, "99:99"))
            at += 6;
        else if (matchesShape(zone, "9999"))
            at += 5;
        else if (matchesShape(zone, "99"))
            at += 3;
        else
            return 0;
    }
    // The stamp is a field of its own: blanks must follow it.
    if (at >= line.size() || !isBlank(line[at]))
        return 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    return at;
}

// A leading "[...]" tag and the blanks after it; 0 when there is none.
std::size_t channelTagLength(std::string_view line)
{
    if (line.empty() || line.front() != '[')
        return 0;
    const auto close = line.find(']');
    if (close == std::string_view::npos || close > kLongestTag || close == 1)
        return 0;
    // A tag never holds the packet's own marks.
    const std::string_view tag = line.substr(1, close - 1);
    if (tag.find_first_of("[,*") != std::string_view::npos)
        return 0;
    std::size_t at = close + 1;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    return at;
}

} // namespace

std::size_t monitorPrefixLength(std::string_view line)
{
    std::size_t total = 0;
    // A time stamp and a tag, in either order, each at most once.
    bool stampSeen = false;
    bool tagSeen = false;
    for (int round = 0; round < 2; ++round) {
        const std::string_view rest = line.substr(total);
        std::size_t length = 0;
        if (!stampSeen && (length = timeStampLength(rest)) != 0) {
            stampSeen = true;
        } else if (!tagSeen && (length = channelTagLength(rest)) != 0) {
            tagSeen = true;
        } else {
            break;
        }
        total += length;
    }
    return total;
}

} // namespace relaywatch
