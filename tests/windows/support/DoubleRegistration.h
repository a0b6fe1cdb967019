#pragma once

#include <string>

namespace relaywatch {

// Registers the host double beside the running test program (HostDouble.dll, HostDouble.tlb)
// for the current user: its class under HKEY_CURRENT_USER\Software\Classes and its type
// library with RegisterTypeLibForUser. Returns an empty text, or what failed.
std::string registerHostDouble();

// The folder of the running program, without a trailing separator.
std::string programFolder();

} // namespace relaywatch
