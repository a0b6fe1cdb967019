#pragma once

#include "feeds/LiveFeedOptions.h"

#include <QProcessEnvironment>
#include <QString>

class QCommandLineParser;

namespace relaywatch {

// The environment variable that may hold the APRS-IS passcode. A passcode is never taken from
// the command line, which every user of the machine can read in the process list.
inline constexpr const char* kPasscodeVariable = "RWATCH_PASSCODE";

// Adds --aprs-is, --call, --filter, --passcode-file, --kiss and --kiss-serial to parser.
void addLiveFeedOptions(QCommandLineParser& parser);

// Reads those options after parsing into options; the passcode comes from --passcode-file
// (its first line, spaces trimmed) or else from RWATCH_PASSCODE in environment. Returns what
// is wrong, or an empty text. A message never holds the passcode.
QString readLiveFeedOptions(const QCommandLineParser& parser,
    const QProcessEnvironment& environment, LiveFeedOptions& options);

} // namespace relaywatch
