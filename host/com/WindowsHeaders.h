#pragma once

// <windows.h> for code that also sees the host's interfaces: without the macro that would
// rename HostMap::DrawText to DrawTextA in one file and not in another.
#include <windows.h>

#undef DrawText
