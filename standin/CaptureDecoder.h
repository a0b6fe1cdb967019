#pragma once

#include "LineSplitter.h"
#include "Tnc2Line.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace relaywatch {

// One packet of a capture, as the host reports it.
struct CapturedPacket {
    std::string callsign;
    std::string header;
};

// What a capture held so far.
struct CaptureCounts {
    std::uint64_t packets = 0;
    std::uint64_t empty = 0;
    std::uint64_t comments = 0;
    std::uint64_t noColon = 0;
    std::uint64_t noSourceMark = 0;
    std::uint64_t emptySource = 0;
    std::uint64_t controlInAddress = 0;
    std::uint64_t tooLong = 0; // dropped by the line splitter

    // Every line that gave no packet.
    std::uint64_t skipped() const
    {
        return empty + comments + noColon + noSourceMark + emptySource + controlInAddress
            + tooLong;
    }
};

// Turns the bytes of a TNC2 monitor capture into packets: splits lines, parses each, queues the
// packets in input order and counts what was skipped. Any bytes are accepted.
class CaptureDecoder {
public:
    explicit CaptureDecoder(std::size_t maxLineLength = LineSplitter::kDefaultMaxLineLength);

    // Queues the packets of every line that bytes complete.
    void feed(std::string_view bytes);
    // End of input: the last line counts even without a line end.
    void finish();

    bool hasPacket() const { return !m_packets.empty(); }
    std::size_t queuedPackets() const { return m_packets.size(); }
    // Removes and returns the oldest queued packet. REQUIRES: hasPacket().
    CapturedPacket takePacket();

    const CaptureCounts& counts() const { return m_counts; }
    // "N packets, M lines skipped".
    std::string summary() const;

private:
    void take(std::vector<std::string>& lines);

    LineSplitter m_splitter;
    std::vector<std::string> m_lines; // reused between feeds
    std::deque<CapturedPacket> m_packets;
    CaptureCounts m_counts;
};

} // namespace relaywatch
