#pragma once

#include <functional>

namespace relaywatch {

// Turns SIGINT, SIGTERM and SIGHUP into an orderly end of the event loop, so that a Ctrl-C in
// the terminal or a kill saves the station list just as the end of a desktop session does.
// beforeQuit, when given, runs first: the host hands over what it heard before the list is saved.
// On Windows the console's Ctrl-C, Ctrl-Break and close do the same.
// REQUIRES: a QCoreApplication exists; call once.
void quitOnTerminationSignals(std::function<void()> beforeQuit = {});

} // namespace relaywatch
