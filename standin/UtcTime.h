#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace relaywatch {

// "2026-12-23T21:40:29Z" for seconds since 1970-01-01 UTC.
std::string utcTimeText(std::int64_t seconds);
// The seconds of such a text; -1 for anything else.
std::int64_t utcTimeFromText(std::string_view text);
// "2026-12-23T21:50:16.123Z" for milliseconds since 1970-01-01 UTC.
std::string utcMillisecondText(std::int64_t milliseconds);

} // namespace relaywatch
