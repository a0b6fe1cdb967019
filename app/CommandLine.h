#pragma once

#include "feeds/LiveFeedOptions.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace relaywatch {

// The options of rwatch. The feed fields are those of the stand-in host's options.
struct RwatchOptions {
    // Application folder; empty means the folder of the executable.
    QString folder;
    // TNC2 monitor capture to replay; "-" reads standard input; empty means no feed.
    std::string captureFile;
    // Packets per second; 0 delivers them as fast as the add-on takes them.
    double pace = 0;
    // When the capture ends, the host closes.
    bool exitAtEnd = false;
    // Call signs whose beacons the host admits.
    std::vector<std::string> admit;
    // APRS-IS servers and KISS TNCs.
    LiveFeedOptions live = {};
    // The capture's header form: "auto", "is" (every line from the internet) or "rf" (every
    // line heard on the air).
    std::string captureForm = "auto";
    // File that receives one line per host call and event; empty for none.
    QString traceFile;
    // The map's tile URL template or MBTiles file; empty for none (--tiles none).
    QString tiles;
    // Writes the relay history of the data folder to this .csv, .geojson or .kml file and ends,
    // without a window; empty to run the window.
    QString exportFile;
    // A server for the tiles an MBTiles file lacks; empty for none.
    QString tilesFallback;
    // What the server's tiles are attributed to; empty for the server's default.
    QString tilesAttribution;
};

// What the command line asks for: run with options, or print message and exit with exitCode
// before any window opens (0 for --help and --version: print on standard output; 2 for a bad
// command line: print on standard error).
struct CommandLineResult {
    bool run = false;
    RwatchOptions options;
    QString message;
    int exitCode = 0;
};

// Parses rwatch's arguments (arguments[0] is the program). Checks that --folder names an
// existing folder, that the capture file can be read, that --pace is a number >= 0 and that
// --capture-form is auto, is or rf. The APRS-IS passcode comes from environment
// (RWATCH_PASSCODE) or a file, never from arguments.
CommandLineResult parseCommandLine(const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace relaywatch
