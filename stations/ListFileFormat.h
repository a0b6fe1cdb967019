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

// The most bytes a list file can hold that is not damaged: 3001 rows of a relay list past its
// bound, with a long last name, and room for lists of earlier versions, which knew no bound.
inline constexpr std::size_t kMaxListFileBytes = std::size_t { 256 } * 1024 * 1024;

// Why bytes cannot be a station list, or empty when they can. A list file holds call signs,
// tabs, relay names and line ends: a NUL byte (a file a power cut left zero-filled) or another
// control byte (random bytes, a binary file) is damage; so is a size beyond kMaxListFileBytes.
// Every list the program writes, and hand-edited ones (CR or LF alone as line ends, relay lists
// without their final comma, lines without a tab, more lines than the table has slots), can.
std::string listFileDamage(std::string_view bytes);

} // namespace relaywatch
