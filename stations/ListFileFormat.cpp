#include "ListFileFormat.h"

#include "TextTrim.h"

namespace relaywatch {

std::vector<ListFileLine> parseListFile(std::string_view bytes, std::size_t maxLines)
{
    std::vector<ListFileLine> lines;
    std::size_t start = 0;
    while (start < bytes.size() && lines.size() < maxLines) {
        auto end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        auto line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (trimSpaces(line).empty())
            continue;

        const auto tab = line.find('\t');
        ListFileLine station;
        station.callsign = trimmedSpaces(line.substr(0, tab));
        if (tab != std::string_view::npos) {
            const auto relays = line.substr(tab + 1);
            station.relays = trimmedSpaces(relays.substr(0, relays.find('\t')));
        }
        lines.push_back(std::move(station));
    }
    return lines;
}

std::string listFileLine(std::string_view rowText)
{
    std::string line(rowText);
    line.append("\r\n");
    return line;
}

} // namespace relaywatch
