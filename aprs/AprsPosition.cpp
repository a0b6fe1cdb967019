#include "aprs/AprsPosition.h"

#include "aprs/internal/PositionForms.h"

#include <cstddef>

namespace relaywatch {

namespace {

constexpr std::size_t kTimestampBytes = 7;
constexpr std::size_t kObjectNameBytes = 9;
constexpr std::size_t kMinItemName = 3;
constexpr std::size_t kMaxItemName = 9;
// A "!" position may follow leading text (older trackers put some before it) when it starts
// within the information field's first 40 bytes.
constexpr std::size_t kLeadingTextBytes = 40;

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// The position starting at text's first byte: uncompressed ones begin with a latitude digit,
// compressed ones with their symbol table, which is never a digit.
bool decodeAnyPosition(std::string_view text, AprsPosition& position)
{
    if (text.empty())
        return false;
    return isDigit(text[0]) ? decodeUncompressedPosition(text, position)
                            : decodeCompressedPosition(text, position);
}

std::string_view trimTrailingSpaces(std::string_view text) noexcept
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// ";NAME_____*DDHHMMzposition", "*" live and "_" killed.
bool decodeObject(std::string_view information, AprsPosition& position)
{
    if (information.size() < 1 + kObjectNameBytes + 1 + kTimestampBytes)
        return false;
    const char state = information[1 + kObjectNameBytes];
    if (state != '*' && state != '_')
        return false;
    const std::string_view name = trimTrailingSpaces(information.substr(1, kObjectNameBytes));
    if (name.empty()
        || !decodeAnyPosition(
            information.substr(1 + kObjectNameBytes + 1 + kTimestampBytes), position))
        return false;
    position.name.assign(name);
    position.killed = state == '_';
    return true;
}

// ")NAME!position" or ")NAME_position" (killed), the name 3 to 9 bytes without "!" or "_".
bool decodeItem(std::string_view information, AprsPosition& position)
{
    const std::size_t end = information.substr(0, 1 + kMaxItemName + 1).find_first_of("!_", 1);
    if (end == std::string_view::npos || end - 1 < kMinItemName)
        return false;
    if (!decodeAnyPosition(information.substr(end + 1), position))
        return false;
    position.name.assign(information.substr(1, end - 1));
    position.killed = information[end] == '_';
    return true;
}

// True when information starts with a data type of its own (a message, a status, telemetry,
// weather, a query, ...): then a "!" further on is part of that data, not a position.
bool startsWithDataType(std::string_view information) noexcept
{
    const char type = information[0];
    if (type == 'T')
        return information.size() > 1 && information[1] == '#';
    if (type == '\x1c' || type == '\x1d')
        return true;
    return std::string_view("!#$%&')*+,./:;<=>?@[_`{}").find(type) != std::string_view::npos;
}

// The "!" position after leading text, as the protocol allows.
bool decodeAfterLeadingText(std::string_view information, AprsPosition& position)
{
    if (startsWithDataType(information))
        return false;
    const std::size_t bang = information.substr(0, kLeadingTextBytes).find('!');
    return bang != std::string_view::npos
        && decodeAnyPosition(information.substr(bang + 1), position);
}

} // namespace

namespace {

// Where line's source call and address part end; false when it is no packet.
bool splitLine(std::string_view line, std::size_t& arrow, std::size_t& colon) noexcept
{
    colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    arrow = line.substr(0, colon).find('>');
    return arrow != 0 && arrow != std::string_view::npos;
}

bool decodeSplitLine(
    std::string_view line, std::size_t arrow, std::size_t colon, AprsPosition& position)
{
    std::string_view information = line.substr(colon + 1);
    // Third-party packets nest their inner packet after "}"; each turn unwraps one.
    while (!information.empty() && information[0] == '}') {
        line = information.substr(1);
        if (!splitLine(line, arrow, colon))
            return false;
        information = line.substr(colon + 1);
    }
    // Nothing is searched before this: a packet whose first byte is a position form costs
    // only the switch; others look for a "!" in their first 40 bytes.
    if (information.empty())
        return false;

    position.killed = false;
    bool found = false;
    switch (information[0]) {
    case '!':
    case '=':
        found = decodeAnyPosition(information.substr(1), position);
        break;
    case '/':
    case '@':
        found = information.size() > 1 + kTimestampBytes
            && decodeAnyPosition(information.substr(1 + kTimestampBytes), position);
        break;
    case '`':
    case '\'': {
        // Only Mic-E needs the destination: it carries the latitude.
        std::string_view destination = line.substr(arrow + 1, colon - arrow - 1);
        destination = destination.substr(0, destination.find(','));
        found = decodeMicEPosition(
            destination.substr(0, destination.find('-')), information, position);
        break;
    }
    case '$':
        found = decodeNmeaPosition(information, position);
        break;
    case ';':
        return decodeObject(information, position);
    case ')':
        return decodeItem(information, position);
    default:
        found = decodeAfterLeadingText(information, position);
        break;
    }
    if (found)
        position.name.assign(line.substr(0, arrow));
    return found;
}

} // namespace

bool decodeAprsPosition(std::string_view line, AprsPosition& position)
{
    std::size_t arrow = 0;
    std::size_t colon = 0;
    return splitLine(line, arrow, colon) && decodeSplitLine(line, arrow, colon, position);
}

bool decodeAprsPosition(
    std::string_view line, std::size_t arrow, std::size_t colon, AprsPosition& position)
{
    return decodeSplitLine(line, arrow, colon, position);
}

} // namespace relaywatch
