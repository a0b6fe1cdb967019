#include "feeds/AprsIsReceiver.h"

#include "aprs/Tnc2Line.h"

namespace relaywatch {

std::size_t AprsIsReceiver::feed(
    std::string_view bytes, const std::function<void(std::string&&)>& onPacket)
{
    m_lines.clear();
    m_splitter.feed(bytes, m_lines);
    const std::uint64_t tooLong = m_splitter.droppedLines() - m_tooLongSeen;
    m_tooLongSeen = m_splitter.droppedLines();
    m_drops.add("too long", tooLong);

    for (std::string& line : m_lines) {
        // Only the kind is needed: the split copies nothing.
        const Tnc2LineKind kind = splitTnc2Line(line).kind;
        switch (kind) {
        case Tnc2LineKind::Packet:
            ++m_packets;
            onPacket(std::move(line));
            break;
        case Tnc2LineKind::Comment:
            if (!m_answer)
                m_answer = parseAprsIsLoginAnswer(line);
            break;
        case Tnc2LineKind::Empty:
            break;
        default:
            m_drops.add(tnc2LineKindName(kind));
            break;
        }
    }
    return m_lines.size() + static_cast<std::size_t>(tooLong);
}

void AprsIsReceiver::endSession()
{
    // A line cut off by the disconnect is not a packet, but it was lost: count it.
    std::size_t cut = 0;
    m_splitter.finish([&cut](std::string_view) { ++cut; });
    m_drops.add("cut off", cut);
}

void AprsIsReceiver::newSession()
{
    endSession();
    m_answer.reset();
}

} // namespace relaywatch
