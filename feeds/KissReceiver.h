#pragma once

#include "aprs/KissDeframer.h"
#include "feeds/DropCounts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace relaywatch {

// Reads what a KISS TNC sends: de-frames, decodes each AX.25 UI frame to TNC2 text and counts
// the frames it drops by reason (KISS: "too long", "bad escape", "not data"; AX.25: "bad
// address", "not UI frame", ...). A dropped frame ends nothing: the next one is read as usual.
class KissReceiver {
public:
    // Calls onPacket(tnc2, port) for every frame that bytes complete and that decodes, in order;
    // port is the TNC port counted from 1.
    void feed(std::string_view bytes, const std::function<void(std::string&&, int)>& onPacket);

    // Forgets a partly received frame: for a new connection. Counters go on.
    void newSession() { m_deframer.reset(); }

    std::uint64_t packets() const { return m_packets; }
    const DropCounts& drops() const { return m_drops; }

private:
    KissDeframer m_deframer;
    std::uint64_t m_kissDropsSeen[kKissDropReasonCount] = {};
    std::string m_tnc2;
    std::uint64_t m_packets = 0;
    DropCounts m_drops;
};

} // namespace relaywatch
