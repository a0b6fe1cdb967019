#pragma once

#include <QString>

namespace relaywatch {

// Empty when a window system can be reached, or a platform chosen explicitly; otherwise what
// to tell the user before Qt gives up with its own, less helpful words. Reads DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM; on platforms without them it is always empty.
QString missingDisplayMessage();

} // namespace relaywatch
