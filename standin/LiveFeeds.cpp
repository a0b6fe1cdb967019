/*
 * Turns the live options into feeds and moves each one into the host. APRS-IS servers that share
 * one login and those that bring their own go through the same helper, while the KISS feeds need
 * only their address or device.
 */
#include "standin/LiveFeeds.h"

#include "feeds/AprsIsFeed.h"
#include "feeds/KissSerialFeed.h"
#include "feeds/KissTcpFeed.h"
#include "standin/StandinHost.h"

namespace relaywatch {

namespace {

void addAprsIsFeed(StandinHost& host, const AprsIsServerLogin& server)
{
    AprsIsSettings settings;
    settings.server = server.server;
    settings.login = server.login;
    // These two replace whatever software name and version the given login carried.
    settings.login.software = "Relaywatch";
    settings.login.version = RELAYWATCH_VERSION;
    settings.passcodeSource = server.passcodeSource;
    // The settings are moved away here, so the warning below is worked out from server instead.
    auto feed = std::make_unique<AprsIsFeed>(host, std::move(settings));
    // Said once, before the first attempt: the server accepts such a login without a word.
    if (const std::string warning = aprsIsFilterWarning(server.server.port, server.login);
        !warning.empty())
        host.notice(feed->name() + QStringLiteral(": ") + QString::fromStdString(warning));
    // feed is null after this move, so the notice has to read its name earlier.
    host.addFeed(std::move(feed));
}

} // namespace

void addLiveFeeds(StandinHost& host, const LiveFeedOptions& options)
{
    for (const HostPort& server : options.aprsIsServers)
        addAprsIsFeed(host, { server, options.login, options.passcodeSource });
    for (const AprsIsServerLogin& server : options.aprsIsLogins)
        addAprsIsFeed(host, server);
    for (const HostPort& server : options.kissServers)
        host.addFeed(std::make_unique<KissTcpFeed>(host, server));
    for (const SerialDevice& device : options.kissDevices)
        host.addFeed(std::make_unique<KissSerialFeed>(host, device));
}

} // namespace relaywatch
