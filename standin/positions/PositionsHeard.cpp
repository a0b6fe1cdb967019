#include "PositionsHeard.h"

#include <chrono>

namespace relaywatch {

PositionsHeard::PositionsHeard(const QString& dataFolder, HeardPositionWriter::Notice notice)
    : m_notice(std::move(notice))
{
    if (!dataFolder.isEmpty())
        m_writer = std::make_unique<HeardPositionWriter>(dataFolder, m_positions, m_notice);
}

PositionsHeard::~PositionsHeard() = default;

void PositionsHeard::note(
    const std::string& feedName, const HeardPacket& packet, std::size_t sourceEnd)
{
    if (!decodeAprsPosition(packet.tnc2, m_decoded))
        return;
    if (m_decoded.killed) {
        if (m_positions.forget(m_decoded.name))
            changed();
        return;
    }
    HeardPosition& heard = m_heard;
    heard.name = m_decoded.name;
    heard.heardAt = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    heard.symbolTable = m_decoded.symbolTable;
    heard.symbolCode = m_decoded.symbolCode;
    heard.latitudeText = m_decoded.latitudeText;
    heard.longitudeText = m_decoded.longitudeText;
    heard.feed = feedName;
    heard.ambiguity = m_decoded.ambiguity;
    heard.path = packet.path;
    heard.sender.assign(packet.tnc2, 0, sourceEnd);
    if (m_positions.record(heard) && !m_limitSaid) {
        m_limitSaid = true;
        m_notice(QStringLiteral("%1 positions are kept: the ones heard longest ago are dropped "
                                "from now on")
                     .arg(m_positions.limit()));
    }
    changed();
}

} // namespace relaywatch
