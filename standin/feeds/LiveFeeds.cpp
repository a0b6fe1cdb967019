/*
 * Adds one APRS-IS feed to the host for each configured server.
 */
#include "LiveFeeds.h"

#include "AprsIsFeed.h"
#include "StandinHost.h"

namespace relaywatch {

void addLiveFeeds(StandinHost& host, const LiveFeedOptions& options)
{
    for (const HostPort& server : options.aprsIsServers) {
        AprsIsSettings settings;
        settings.server = server;
        settings.login = options.login;
        // Set after the shared login is copied, so these values replace a software name or version
        // given in the options.
        settings.login.software = "Relaywatch";
        settings.login.version = RELAYWATCH_VERSION;
        settings.passcodeSource = options.passcodeSource;
        host.addFeed(std::make_unique<AprsIsFeed>(host, std::move(settings)));
    }
}

} // namespace relaywatch
