#pragma once

#include <cstddef>
#include <string_view>

namespace relaywatch {

// How many leading bytes of a monitor line are not part of the packet: a time stamp
// ("2026-12-23T21:30:00Z", "2026-12-23T21:30:00.123+01:00", "2026-12-23 21:30:00") followed by
// blanks, and the channel or level tag of direwolf's monitor output ("[0] ", "[0.3] ", "[0L] ",
// "[ig] ", "[0.1 12:34:56] "), in either order. 0 when the line starts with the packet.
// No call sign starts with "[" or looks like a date, so a packet line is never cut.
std::size_t monitorPrefixLength(std::string_view line);

} // namespace relaywatch
