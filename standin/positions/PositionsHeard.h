#pragma once

#include "aprs/AprsPosition.h"
#include "feeds/HeardPacket.h"
#include "standin/positions/HeardPositionWriter.h"
#include "standin/positions/HeardPositions.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <string>

namespace relaywatch {

// The positions of everything heard: each packet is decoded (decodeAprsPosition) unless its feed
// did so already (decodePacketPosition, on the feed's own thread), the newest position of every
// name is kept (HeardPositions) and, given a data folder, STNPOS.OUT there is kept up to date
// (HeardPositionWriter). A killed object's position is forgotten. Used on the GUI thread, where
// the map and the writer read the positions.
class PositionsHeard {
public:
    // dataFolder empty keeps the positions in memory only. notice receives every message for
    // the user: the bound reached (once), a position file left alone, a write that failed.
    PositionsHeard(const QString& dataFolder, HeardPositionWriter::Notice notice);
    // Writes what is left to write.
    ~PositionsHeard();
    PositionsHeard(const PositionsHeard&) = delete;
    PositionsHeard& operator=(const PositionsHeard&) = delete;

    // Notes the position packet carries, if any, as heard now by the feed named feedName.
    // mark and colon are the offsets of the first ">" and ":" of packet.tnc2 (its split).
    void note(const std::string& feedName, const HeardPacket& packet, std::size_t mark,
        std::size_t colon);

    const HeardPositions& positions() const { return m_positions; }
    // nullptr without a data folder.
    HeardPositionWriter* writer() { return m_writer.get(); }

private:
    void record(const std::string& feedName, const HeardPacket& packet, std::size_t mark,
        const AprsPosition& position);
    void changed()
    {
        if (m_writer)
            m_writer->positionsChanged();
    }

    const HeardPositionWriter::Notice m_notice;
    HeardPositions m_positions;
    AprsPosition m_decoded; // reused for every packet
    bool m_limitSaid = false;
    // After m_positions, so it goes first and writes them.
    std::unique_ptr<HeardPositionWriter> m_writer;
};

} // namespace relaywatch
