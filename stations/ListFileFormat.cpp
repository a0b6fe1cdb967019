/*
 * Reads a station list from bytes into call signs and relay lists, builds the stored line for a
 * row, and words the reason why bytes cannot be a list. The functions share no state, and
 * parseListFile does not call listFileDamage, so refusing damaged bytes is a separate step for the
 * caller.
 */
#include "stations/ListFileFormat.h"

#include "text/TextTrim.h"

namespace relaywatch {

std::vector<ListFileLine> parseListFile(
    std::string_view bytes, std::size_t maxLines, std::size_t* notLoaded)
{
    std::vector<ListFileLine> lines;
    std::size_t beyond = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        auto end = bytes.find_first_of("\r\n", start);
        // A last line without a line end runs to the end of bytes; start then becomes size + 1,
        // which ends the loop.
        if (end == std::string_view::npos)
            end = bytes.size();
        const auto line = bytes.substr(start, end - start);
        // CR LF is one line end; a CR or an LF alone is one too.
        start = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
        if (trimSpaces(line).empty())
            continue;
        // Surplus lines are walked only to be counted: with maxLines 2 and four station lines, two
        // are returned and notLoaded receives 2.
        if (lines.size() == maxLines) {
            if (!notLoaded)
                break;
            ++beyond;
            continue;
        }

        const auto tab = line.find('\t');
        ListFileLine station;
        station.callsign = trimmedSpaces(line.substr(0, tab));
        if (tab != std::string_view::npos) {
            const auto relays = line.substr(tab + 1);
            station.relays = trimmedSpaces(relays.substr(0, relays.find('\t')));
            // Hand-edited lists may lack the final comma; without it the next relay merged
            // would be glued onto the last name.
            if (!station.relays.empty() && station.relays.back() != ',')
                station.relays.push_back(',');
        }
        lines.push_back(std::move(station));
    }
    if (notLoaded)
        *notLoaded = beyond;
    return lines;
}

std::string listFileDamage(std::string_view bytes)
{
    if (bytes.size() > kMaxListFileBytes)
        return "it holds " + std::to_string(bytes.size()) + " bytes, more than any list of "
            + "stations";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Unsigned, because as a signed char a byte from 0x80 up would be negative and pass for a
        // control byte.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte != 0x7F)
            continue;
        if (byte == '\t' || byte == '\r' || byte == '\n')
            continue;
        static constexpr char kHex[] = "0123456789abcdef";
        std::string what = byte == 0 ? "a NUL byte" : "the control byte 0x";
        if (byte != 0) {
            // High digit first: 0x1F gives "1f".
            what += kHex[byte >> 4];
            what += kHex[byte & 0x0F];
        }
        return "it holds " + what + " at offset " + std::to_string(i)
            + ", which no list of stations holds";
    }
    return {};
}

std::string listFileLine(std::string_view rowText)
{
    std::string line(rowText);
    line.append("\r\n");
    return line;
}

} // namespace relaywatch
