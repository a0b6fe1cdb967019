#pragma once

#include "text/ControlEscape.h"

#include <QString>

#include <cstdio>

namespace relaywatch {

// text with every control character escaped (\xNN), for standard error: text from outside
// (a path, an option's value, a host's message) must not act on the user's terminal.
inline QString withControlsEscaped(const QString& text)
{
    return QString::fromStdString(escapeControlsUtf8(text.toUtf8().toStdString()));
}

// One line on standard error, after the program's name: how rwatch reports what the status
// line does not carry. Control characters in text are escaped.
inline void reportError(const QString& text)
{
    std::fprintf(stderr, "rwatch: %s\n", escapeControlsUtf8(text.toUtf8().toStdString()).c_str());
}

} // namespace relaywatch
