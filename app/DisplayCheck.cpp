/*
 * Works out whether X11 or Wayland can be reached and, if not, builds the text that tells the user
 * so. missingDisplayMessage reads QT_QPA_PLATFORM to settle which of the two to try, then probes
 * by opening a real connection and closing it again. The first server that answers ends the search
 * with an empty string. Where the macro below is not defined, the probes are not built and the
 * result is empty.
 */
#include "app/DisplayCheck.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
#define RELAYWATCH_DISPLAY_CHECK 1
#include <QByteArray>
#include <QStringList>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace relaywatch {

#ifdef RELAYWATCH_DISPLAY_CHECK
namespace {

// True when the X server named by display takes a connection (authorisation included).
bool xServerAnswers(const QByteArray& display)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    // xcb_connect reports failure through the connection it returns, so a non-null pointer alone
    // does not prove that the server accepted. A connection in error still has to go to
    // xcb_disconnect.
    const bool answers = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return answers;
}

// True when the compositor's socket takes a connection: WAYLAND_DISPLAY is a path, or a name
// in XDG_RUNTIME_DIR.
bool waylandAnswers(const QByteArray& name)
{
    QByteArray path = name;
    if (!path.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + '/' + name;
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // A path exactly as long as sun_path is turned down too, so that at least one byte of the
    // zeroed address stays behind the copy as its terminator.
    if (std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool answers
        = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return answers;
}

} // namespace
#endif

QString missingDisplayMessage()
{
#ifdef RELAYWATCH_DISPLAY_CHECK
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A list such as "wayland;xcb" is tried in order; anything else is a platform of its own.
    bool askX = platform.isEmpty();
    bool askWayland = platform.isEmpty();
    for (const QByteArray& name : platform.split(';')) {
        // What follows a colon is the plugin's options, so "wayland:x" counts as wayland, as does
        // "wayland-egl". With the variable empty both flags are already true and the loop changes
        // nothing.
        const qsizetype colon = name.indexOf(':');
        const QByteArray plain = colon < 0 ? name : name.left(colon);
        if (plain == "xcb")
            askX = true;
        else if (plain == "wayland" || plain.startsWith("wayland-"))
            askWayland = true;
    }
    // A value such as "offscreen" leaves both flags false, and no server is contacted.
    if (!askX && !askWayland)
        return {};
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (askX && !display.isEmpty() && xServerAnswers(display))
        return {};
    if (askWayland && !wayland.isEmpty() && waylandAnswers(wayland))
        return {};
    // Asked for by name, Wayland takes the compositor's usual socket when none is named.
    if (!platform.isEmpty() && askWayland && wayland.isEmpty() && waylandAnswers("wayland-0"))
        return {};

    QString what;
    if (display.isEmpty() && wayland.isEmpty())
        what = QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    else {
        QStringList silent;
        if (!display.isEmpty())
            silent << QStringLiteral("no X server answers at DISPLAY=%1")
                          .arg(QString::fromLocal8Bit(display));
        if (!wayland.isEmpty())
            silent << QStringLiteral("no Wayland compositor answers at WAYLAND_DISPLAY=%1")
                          .arg(QString::fromLocal8Bit(wayland));
        what = silent.join(QStringLiteral(", "));
    }
    return QStringLiteral(
        "rwatch: no display: the window needs X11 or Wayland (%1).\n"
        "To run without a display, set QT_QPA_PLATFORM=offscreen and let the capture end the "
        "run, for example:\n"
        "  QT_QPA_PLATFORM=offscreen rwatch --capture FILE --exit-at-end")
        .arg(what);
#else
    return {};
#endif
}

} // namespace relaywatch
