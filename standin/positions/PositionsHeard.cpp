/*
 * Turns each received packet into a change of the position book: note() takes the position already
 * decoded or decodes it now, and record() then forgets a killed name or stores the new position.
 * Each change is passed on to the writer, when there is one, which schedules a write.
 */
#include "standin/positions/PositionsHeard.h"

#include <cstdint>
#include <ctime>

namespace relaywatch {

PositionsHeard::PositionsHeard(const QString& dataFolder, HeardPositionWriter::Notice notice)
    : m_notice(std::move(notice))
{
    // The member is passed on because the parameter has been moved from.
    if (!dataFolder.isEmpty())
        m_writer = std::make_unique<HeardPositionWriter>(dataFolder, m_positions, m_notice);
}

PositionsHeard::~PositionsHeard() = default;

void PositionsHeard::note(
    const std::string& feedName, const HeardPacket& packet, std::size_t mark, std::size_t colon)
{
    switch (packet.positionState) {
    case HeardPacket::PositionState::None:
        return;
    case HeardPacket::PositionState::Found:
        record(feedName, packet, mark, *packet.position);
        return;
    case HeardPacket::PositionState::NotDecoded:
        // A packet that yields no position leaves the book and the writer untouched.
        if (decodeAprsPosition(packet.tnc2, mark, colon, m_decoded))
            record(feedName, packet, mark, m_decoded);
        return;
    }
}

void PositionsHeard::record(const std::string& feedName, const HeardPacket& packet,
    std::size_t mark, const AprsPosition& position)
{
    if (position.killed) {
        // Killing an unknown name changes nothing, so no write is scheduled for it.
        if (m_positions.forget(position.name))
            changed();
        return;
    }
    // The texts go straight from the packet and its decoded position into the book.
    HeardPositionView heard;
    heard.name = position.name;
    // Whole seconds are kept: the system's seconds count is read, not its precise clock.
    heard.heardAt = static_cast<std::int64_t>(std::time(nullptr));
    heard.symbolTable = position.symbolTable;
    heard.symbolCode = position.symbolCode;
    heard.latitudeText = position.latitudeText;
    heard.longitudeText = position.longitudeText;
    heard.feed = &feedName;
    heard.ambiguity = position.ambiguity;
    heard.path = packet.path;
    // The sender is the text before the first ">": for a packet starting N0CALL>APRS, mark is 6
    // and the sender N0CALL.
    heard.sender = std::string_view(packet.tnc2).substr(0, mark);
    if (m_positions.record(heard) && !m_limitSaid) {
        m_limitSaid = true;
        m_notice(QStringLiteral("%1 positions are kept: the ones heard longest ago are dropped "
                                "from now on")
                     .arg(m_positions.limit()));
    }
    changed();
}

} // namespace relaywatch
