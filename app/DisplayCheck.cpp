#include "app/DisplayCheck.h"

#include <QtGlobal>

namespace relaywatch {

QString missingDisplayMessage()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        if (!qEnvironmentVariableIsEmpty(name))
            return {};
    return QStringLiteral(
        "rwatch: no display: the window needs X11 or Wayland (neither DISPLAY nor "
        "WAYLAND_DISPLAY is set).\n"
        "To run without a display, set QT_QPA_PLATFORM=offscreen and let the capture end the "
        "run, for example:\n"
        "  QT_QPA_PLATFORM=offscreen rwatch --capture FILE --exit-at-end");
#else
    return {};
#endif
}

} // namespace relaywatch
