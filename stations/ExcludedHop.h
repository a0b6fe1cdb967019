#pragma once

#include <string_view>

namespace relaywatch {

// True when a cleaned header element is a generic path alias or a q-construct rather than a
// relay: it contains "TRACE", "WIDE", "RELAY", "CORE" or "TCPIP", or starts with 'q'.
// Case-sensitive; an empty element gives false.
bool isExcludedHop(std::string_view element) noexcept;

} // namespace relaywatch
