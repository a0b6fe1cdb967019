/*
 * The line splitter cuts the input and calls take() for each complete line, which strips a monitor
 * prefix, classifies the rest and either fills a slot of the packet ring or raises one skip
 * counter. finish() must follow the last feed(), or an unterminated last line stays behind.
 * Nothing here limits the ring, so the caller has to hold back input while packets wait.
 */
#include "feeds/CaptureDecoder.h"

#include "feeds/MonitorPrefix.h"

namespace relaywatch {

CaptureDecoder::CaptureDecoder(CaptureForm form, std::size_t maxLineLength)
    : m_form(form)
    , m_splitter(maxLineLength)
{
}

void CaptureDecoder::feed(std::string_view bytes)
{
    m_splitter.feed(bytes, [this](std::string_view line) { take(line); });
    // The splitter's count is a running total, so it is assigned: adding it would count earlier
    // drops again on each call.
    m_counts.tooLong = m_splitter.droppedLines();
}

void CaptureDecoder::finish()
{
    m_splitter.finish([this](std::string_view line) { take(line); });
    m_counts.tooLong = m_splitter.droppedLines();
}

HeardPacket CaptureDecoder::takePacket()
{
    // The packet has to leave its slot before popFront() frees that slot for a later line.
    HeardPacket packet = std::move(m_packets.front());
    m_packets.popFront();
    return packet;
}

namespace {

std::string counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string captureSummary(const CaptureCounts& counts)
{
    std::string text = counted(counts.packets, "packet", "packets") + ", "
        + counted(counts.skipped(), "line skipped", "lines skipped");
    // Each term of CaptureCounts::skipped() needs a row here, or the reasons no longer add up to
    // the total. The prefixed count has none, since such a line can still give a packet.
    const struct {
        std::uint64_t count;
        const char* one;
        const char* many;
    } reasons[] = {
        { counts.comments, "comment", "comments" },
        { counts.empty, "empty line", "empty lines" },
        { counts.noColon, "without a colon", "without a colon" },
        { counts.noSourceMark, "without a source mark", "without a source mark" },
        { counts.emptySource, "empty source call", "empty source calls" },
        { counts.controlInAddress, "control byte in address", "control bytes in address" },
        { counts.spaceInSource, "space in source call", "space in source call" },
        { counts.tooLong, "too long", "too long" },
    };
    // The colon precedes only the first reason shown: "1 packet, 2 lines skipped: 1 comment, 1
    // empty line".
    const char* separator = ": ";
    for (const auto& reason : reasons) {
        if (reason.count == 0)
            continue;
        text += separator + counted(reason.count, reason.one, reason.many);
        separator = ", ";
    }
    return text;
}

void CaptureDecoder::take(std::string_view line)
{
    // Cut before the split, so that mark and colon fit the shortened text stored in tnc2.
    if (const std::size_t prefix = monitorPrefixLength(line); prefix != 0) {
        line.remove_prefix(prefix);
        ++m_counts.prefixed;
    }
    const Tnc2Split split = splitTnc2Line(line);
    switch (split.kind) {
    case Tnc2LineKind::Packet: {
        ++m_counts.packets;
        HeardPacket::Path path = HeardPacket::Path::Radio;
        if (m_form == CaptureForm::Internet || (m_form == CaptureForm::Auto && split.internet))
            path = HeardPacket::Path::Internet;
        // A reused slot may still hold an earlier packet, so what is not overwritten here would
        // carry over into this one.
        HeardPacket& packet = m_packets.pushBack();
        packet.tnc2.assign(line);
        packet.path = path;
        packet.port = 1;
        packet.mark = split.mark;
        packet.colon = split.colon;
        packet.positionState = HeardPacket::PositionState::NotDecoded;
        packet.position = nullptr;
        break;
    }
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
    case Tnc2LineKind::SpaceInSource:
        ++m_counts.spaceInSource;
        break;
    }
}

} // namespace relaywatch
