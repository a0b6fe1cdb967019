#pragma once

#include "feeds/AprsIsLogin.h"
#include "feeds/DropCounts.h"
#include "feeds/LineSplitter.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace relaywatch {

// Reads what an APRS-IS server sends: cuts lines, keeps the packets, recognises the login answer
// and counts what it drops. Server lines ("#": banner, login answer, keepalives) are not
// packets; empty lines are nothing at all. Any bytes are accepted.
class AprsIsReceiver {
public:
    // Longer lines are dropped whole and counted as "too long".
    static constexpr std::size_t kMaxLineLength = 512;

    // Calls onPacket with every packet line that bytes complete, in order. Returns how many
    // lines they completed, dropped ones and server lines included.
    std::size_t feed(std::string_view bytes, const std::function<void(std::string&&)>& onPacket);

    // The connection ended: a line it cut off is no packet, and is counted as "cut off".
    void endSession();

    // Forgets a partial line (counted as endSession does), the login answer and nothing else:
    // for a new connection. Counters go on across connections.
    void newSession();

    // The server's login answer of this session, once it came.
    const std::optional<AprsIsLoginAnswer>& loginAnswer() const { return m_answer; }

    std::uint64_t packets() const { return m_packets; }
    // Lines dropped by reason: "too long", "no colon", "control byte in address", ...
    const DropCounts& drops() const { return m_drops; }

private:
    LineSplitter m_splitter { kMaxLineLength };
    std::vector<std::string> m_lines;
    std::optional<AprsIsLoginAnswer> m_answer;
    std::uint64_t m_packets = 0;
    std::uint64_t m_tooLongSeen = 0;
    DropCounts m_drops;
};

} // namespace relaywatch
