#pragma once

#include "host/com/WindowsHeaders.h"

#include <guiddef.h>

namespace relaywatch {

// The host's class, interface and event interface ids.

// HostApplication's class {33CFA0BD-2826-11D4-82E8-00C0DF464FC9}.
inline constexpr GUID kHostApplicationClass
    = { 0x33CFA0BD, 0x2826, 0x11D4, { 0x82, 0xE8, 0x00, 0xC0, 0xDF, 0x46, 0x4F, 0xC9 } };
// HostApplication's interface {84C49058-9EE9-48B0-BE81-516BC86F6389}.
inline constexpr GUID kHostApplicationInterface
    = { 0x84C49058, 0x9EE9, 0x48B0, { 0xBE, 0x81, 0x51, 0x6B, 0xC8, 0x6F, 0x63, 0x89 } };
// HostApplication's events {209E1020-55A8-48D5-82E3-A6F487D2B3E7}.
inline constexpr GUID kHostApplicationEvents
    = { 0x209E1020, 0x55A8, 0x48D5, { 0x82, 0xE3, 0xA6, 0xF4, 0x87, 0xD2, 0xB3, 0xE7 } };
// HostMap's interface {33CFA044-2826-11D4-82E8-00C0DF464FC9}.
inline constexpr GUID kHostMapInterface
    = { 0x33CFA044, 0x2826, 0x11D4, { 0x82, 0xE8, 0x00, 0xC0, 0xDF, 0x46, 0x4F, 0xC9 } };
// HostMap's events {33CFA049-2826-11D4-82E8-00C0DF464FC9}.
inline constexpr GUID kHostMapEvents
    = { 0x33CFA049, 0x2826, 0x11D4, { 0x82, 0xE8, 0x00, 0xC0, 0xDF, 0x46, 0x4F, 0xC9 } };
// HostStation's interface {3FFF48A0-9D94-4305-9C46-9702622DF21E}.
inline constexpr GUID kHostStationInterface
    = { 0x3FFF48A0, 0x9D94, 0x4305, { 0x9C, 0x46, 0x97, 0x02, 0x62, 0x2D, 0xF2, 0x1E } };

} // namespace relaywatch
