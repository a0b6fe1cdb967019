#pragma once

#include "feeds/LiveFeedOptions.h"

namespace relaywatch {

class StandinHost;

// Builds one feed for each live source in options and hands it to host.
void addLiveFeeds(StandinHost& host, const LiveFeedOptions& options);

} // namespace relaywatch
