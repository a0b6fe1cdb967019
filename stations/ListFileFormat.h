#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace relaywatch {

// One station as the list file stores it.
struct ListFileLine {
    std::string callsign;
    std::string relays;
};

// Takes a list file apart: one station per line, the line split at tabs, the first field the
// call sign and the second the relay list, both trimmed of spaces, further fields ignored.
// Hand-edited files are tolerated: a line ends at CR LF, LF or a lone CR; blank lines are
// skipped; a line without a tab is a call sign with no relays; a relay list without its final
// comma gets one. At most maxLines stations are
// returned; when notLoaded is given it receives the number of station lines after them.
std::vector<ListFileLine> parseListFile(
    std::string_view bytes, std::size_t maxLines, std::size_t* notLoaded = nullptr);

// One line of the file for a list row: the row text followed by CR LF.
std::string listFileLine(std::string_view rowText);

} // namespace relaywatch
