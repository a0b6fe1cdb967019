#pragma once

#include "feeds/AprsIsLogin.h"
#include "feeds/FeedAddress.h"

#include <vector>

namespace relaywatch {

// An APRS-IS server with a login of its own (a feed set up in the Feeds dialog).
struct AprsIsServerLogin {
    HostPort server;
    AprsIsLogin login;
    PasscodeSource passcodeSource = PasscodeSource::None;
};

// The live feeds the user asked for; any number of each, all at once.
struct LiveFeedOptions {
    // APRS-IS servers; each logs in with login (software and version are the host's).
    std::vector<HostPort> aprsIsServers;
    AprsIsLogin login;
    PasscodeSource passcodeSource = PasscodeSource::None;
    // APRS-IS servers that each log in their own way.
    std::vector<AprsIsServerLogin> aprsIsLogins;
    // KISS TNCs over TCP (direwolf: port 8001).
    std::vector<HostPort> kissServers;
    // KISS TNCs on a serial line.
    std::vector<SerialDevice> kissDevices;

    bool empty() const
    {
        return aprsIsServers.empty() && aprsIsLogins.empty() && kissServers.empty()
            && kissDevices.empty();
    }
};

} // namespace relaywatch
