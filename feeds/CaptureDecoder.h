#pragma once

#include "aprs/Tnc2Line.h"
#include "feeds/HeardPacket.h"
#include "feeds/LineSplitter.h"
#include "feeds/SlotRing.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace relaywatch {

// Which header form a capture's packets get (HostHeader.h).
enum class CaptureForm {
    Auto, // internet form for lines that show the internet in their path, radio form otherwise
    Internet, // every line as heard from APRS-IS
    Radio, // every line as heard on the air, TNC port 1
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
    std::uint64_t spaceInSource = 0;
    std::uint64_t tooLong = 0; // dropped by the line splitter
    std::uint64_t prefixed = 0; // lines whose time stamp or monitor tag was cut off

    // Every line that gave no packet.
    std::uint64_t skipped() const
    {
        return empty + comments + noColon + noSourceMark + emptySource + controlInAddress
            + spaceInSource + tooLong;
    }
};

// "420 packets, 3 lines skipped: 2 comments, 1 space in source call"; the reasons are left out
// when nothing was skipped.
std::string captureSummary(const CaptureCounts& counts);

// Turns the bytes of a TNC2 monitor capture into heard packets: splits lines, cuts off a
// leading time stamp or monitor tag (MonitorPrefix.h), checks each, queues the packets in
// input order with the path form asked for and counts what was skipped. Any bytes are
// accepted. The queue's slots are reused, so a steady capture costs no allocation per line.
class CaptureDecoder {
public:
    explicit CaptureDecoder(CaptureForm form = CaptureForm::Auto,
        std::size_t maxLineLength = LineSplitter::kDefaultMaxLineLength);

    // Queues the packets of every line that bytes complete.
    void feed(std::string_view bytes);
    // End of input: the last line counts even without a line end.
    void finish();

    bool hasPacket() const { return !m_packets.empty(); }
    std::size_t queuedPackets() const { return m_packets.size(); }
    // Removes and returns the oldest queued packet. REQUIRES: hasPacket().
    HeardPacket takePacket();
    // The oldest queued packet, to be moved or swapped from before popPacket(): its slot
    // takes the next line with whatever room it is left. REQUIRES: hasPacket().
    HeardPacket& oldestPacket() { return m_packets.front(); }
    // Removes the oldest queued packet. REQUIRES: hasPacket().
    void popPacket() { m_packets.popFront(); }

    const CaptureCounts& counts() const { return m_counts; }
    // captureSummary(counts()).
    std::string summary() const { return captureSummary(m_counts); }

private:
    void take(std::string_view line);

    const CaptureForm m_form;
    LineSplitter m_splitter;
    SlotRing<HeardPacket> m_packets;
    CaptureCounts m_counts;
};

} // namespace relaywatch
