#include "standin/LiveFeeds.h"

#include "feeds/AprsIsFeed.h"
#include "feeds/KissSerialFeed.h"
#include "feeds/KissTcpFeed.h"
#include "standin/StandinHost.h"

namespace relaywatch {

void addLiveFeeds(StandinHost& host, const LiveFeedOptions& options)
{
    for (const HostPort& server : options.aprsIsServers) {
        AprsIsSettings settings;
        settings.server = server;
        settings.login = options.login;
        settings.login.software = "Relaywatch";
        settings.login.version = RELAYWATCH_VERSION;
        settings.passcodeSource = options.passcodeSource;
        host.addFeed(std::make_unique<AprsIsFeed>(host, std::move(settings)));
    }
    for (const HostPort& server : options.kissServers)
        host.addFeed(std::make_unique<KissTcpFeed>(host, server));
    for (const SerialDevice& device : options.kissDevices)
        host.addFeed(std::make_unique<KissSerialFeed>(host, device));
}

} // namespace relaywatch
