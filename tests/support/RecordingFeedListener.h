/*
 * Collects a feed's callbacks in plain public members that a test reads afterwards: packets are
 * moved in whole, state texts are kept as a history, and endings are counted.
 */
#pragma once

#include "feeds/Feed.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace relaywatch {

// Keeps what a feed reported, for the tests.
class RecordingFeedListener : public FeedListener {
public:
    void packetHeard(Feed&, HeardPacket&& packet) override { packets.push_back(std::move(packet)); }
    void feedStateChanged(Feed& feed) override
    {
        const QString state = feed.stateText();
        // Only a repeat of the latest text is dropped, so reports of A, A, B, A are kept as A, B,
        // A.
        if (states.isEmpty() || states.last() != state)
            states.append(state);
    }
    void feedEnded(Feed&) override { ++ended; }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> all;
        for (const HeardPacket& packet : packets)
            all.push_back(packet.tnc2);
        return all;
    }
    bool anyStateContains(const QString& text) const
    {
        for (const QString& state : states) {
            if (state.contains(text))
                return true;
        }
        return false;
    }

    std::vector<HeardPacket> packets;
    QStringList states;
    int ended = 0;
};

} // namespace relaywatch
