#pragma once

#include <QString>

namespace relaywatch {

// Empty when a window system can be reached, or a platform without one (offscreen, minimal)
// was chosen; otherwise what to tell the user before Qt gives up with its own, less helpful
// words and an abort. DISPLAY and WAYLAND_DISPLAY count only when their server answers: the X
// server is asked for a connection (as Qt's xcb platform does), the Wayland compositor's
// socket is connected to. QT_QPA_PLATFORM=xcb or wayland asks only about that one. On
// platforms without them it is always empty.
QString missingDisplayMessage();

} // namespace relaywatch
