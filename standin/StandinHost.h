#pragma once

#include "HostApplication.h"

#include <memory>
#include <string>
#include <vector>

// How the stand-in host is fed.
struct StandinOptions {
    // TNC2 monitor capture to replay; "-" reads standard input; empty means no feed.
    std::string captureFile;
    // Packets per second; 0 delivers them as fast as the add-on takes them.
    double pace = 0;
    // When the capture ends, raise UIView32IsClosing.
    bool exitAtEnd = false;
    // Call signs whose beacons the host admits (Admit non-zero).
    std::vector<std::string> admit;
};

// Creates the stand-in host: a HostApplication whose beacons come from the capture and whose
// map is a window of its own. Needs a running QApplication. Throws HostCallFailed when the
// capture cannot be opened.
std::unique_ptr<HostApplication> createStandinHost(const StandinOptions& options);
