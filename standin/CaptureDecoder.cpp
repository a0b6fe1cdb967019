/*
 * Passes raw bytes through the line splitter, parses each line it gives back and queues the
 * packets. Both feed and finish hand their lines to take, where packets are queued and the counts
 * change. Call finish after the last feed, or a last line without a line end is not counted.
 */
#include "CaptureDecoder.h"

namespace relaywatch {

CaptureDecoder::CaptureDecoder(std::size_t maxLineLength)
    : m_splitter(maxLineLength)
{
}

void CaptureDecoder::feed(std::string_view bytes)
{
    m_splitter.feed(bytes, m_lines);
    take(m_lines);
}

void CaptureDecoder::finish()
{
    m_splitter.finish(m_lines);
    take(m_lines);
}

CapturedPacket CaptureDecoder::takePacket()
{
    CapturedPacket packet = std::move(m_packets.front());
    m_packets.pop_front();
    return packet;
}

std::string CaptureDecoder::summary() const
{
    return std::to_string(m_counts.packets) + " packets, " + std::to_string(m_counts.skipped())
        + " lines skipped";
}

void CaptureDecoder::take(std::vector<std::string>& lines)
{
    for (const auto& line : lines) {
        Tnc2Line parsed = parseTnc2Line(line);
        switch (parsed.kind) {
        case Tnc2LineKind::Packet:
            ++m_counts.packets;
            m_packets.push_back({ std::move(parsed.callsign), std::move(parsed.header) });
            break;
        case Tnc2LineKind::Empty:
            ++m_counts.empty;
            break;
        case Tnc2LineKind::Comment:
            ++m_counts.comments;
            break;
        case Tnc2LineKind::NoColon:
            ++m_counts.noColon;
            break;
        case Tnc2LineKind::NoSourceMark:
            ++m_counts.noSourceMark;
            break;
        case Tnc2LineKind::EmptySource:
            ++m_counts.emptySource;
            break;
        case Tnc2LineKind::ControlInAddress:
            ++m_counts.controlInAddress;
            break;
        }
    }
    // m_lines is reused, so it goes back empty to the next feed or finish.
    lines.clear();
    // Replaced, not added to: the splitter keeps its own total.
    m_counts.tooLong = m_splitter.droppedLines();
}

} // namespace relaywatch
