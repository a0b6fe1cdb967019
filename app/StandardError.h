#pragma once

#include <QString>

#include <cstdio>

namespace relaywatch {

// One line on standard error, after the program's name: how rwatch reports what the status
// line does not carry.
inline void reportError(const QString& text)
{
    std::fprintf(stderr, "rwatch: %s\n", qPrintable(text));
}

} // namespace relaywatch
