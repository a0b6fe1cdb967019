#pragma once

#include "host/com/WindowsHeaders.h"

namespace relaywatch {

// The DPI calls of Windows 10 (1607 and later), looked up at run time so that the program still
// starts on older systems, where the system DPI stands in.

// The DPI the window is laid out for.
int dpiForWindow(HWND window);
// The outer size of a window with the given client size at dpi.
SIZE windowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi);

} // namespace relaywatch
