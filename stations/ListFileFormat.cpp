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
        if (end == std::string_view::npos)
            end = bytes.size();
        const auto line = bytes.substr(start, end - start);
        // CR LF is one line end; a CR or an LF alone is one too.
        start = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
        if (trimSpaces(line).empty())
            continue;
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

std::string listFileLine(std::string_view rowText)
{
    std::string line(rowText);
    line.append("\r\n");
    return line;
}

} // namespace relaywatch
