#pragma once

namespace relaywatch {

// Turns SIGINT, SIGTERM and SIGHUP into an orderly end of the event loop, so that a Ctrl-C in
// the terminal or a kill saves the station list just as the end of a desktop session does.
// On Windows the console's Ctrl-C, Ctrl-Break and close do the same.
// REQUIRES: a QCoreApplication exists; call once.
void quitOnTerminationSignals();

} // namespace relaywatch
