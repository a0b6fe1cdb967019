#pragma once

#include "feeds/AprsIsLogin.h"
#include "feeds/FeedAddress.h"

#include <vector>

namespace relaywatch {

// The live feeds the user asked for; any number of each, all at once.
struct LiveFeedOptions {
    // APRS-IS servers; each logs in with login (software and version are the host's).
    std::vector<HostPort> aprsIsServers;
    AprsIsLogin login;
    PasscodeSource passcodeSource = PasscodeSource::None;
    // KISS TNCs over TCP (direwolf: port 8001).
    std::vector<HostPort> kissServers;
    // KISS TNCs on a serial line.
    std::vector<SerialDevice> kissDevices;

    bool empty() const
    {
        return aprsIsServers.empty() && kissServers.empty() && kissDevices.empty();
    }
};

} // namespace relaywatch
