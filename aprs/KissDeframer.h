#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace relaywatch {

// One KISS data frame as the TNC sent it, unescaped.
struct KissFrame {
    unsigned port = 0; // the TNC port as sent (0-15), from the type byte's high nibble
    std::string_view bytes; // the frame after its type byte; valid during the callback only
};

// Why a frame was dropped.
enum class KissDropReason { TooLong, BadEscape, NotData };
inline constexpr std::size_t kKissDropReasonCount = 3;

// The text for reports: "too long", "bad escape", "not data".
std::string_view kissDropReasonText(KissDropReason reason) noexcept;

// Incremental KISS de-framing of a byte stream (a TCP connection or a serial line).
// Frames end at FEND (0xC0); inside a frame FESC TFEND stands for FEND and FESC TFESC for FESC.
// A run of FENDs is a separator, not a series of empty frames. Bytes before the first FEND form a
// frame like any other, so a TNC that only ends its frames with FEND is understood; a stream
// joined mid-frame gives at most one broken frame, which the AX.25 decoder rejects.
// Not copyable: a callback may hold views into its buffer.
class KissDeframer {
public:
    // The longest frame accepted, counted after the type byte and after unescaping.
    static constexpr std::size_t kMaxFrameBytes = 1024;

    KissDeframer() = default;
    KissDeframer(const KissDeframer&) = delete;
    KissDeframer& operator=(const KissDeframer&) = delete;

    // Feeds bytes and calls onFrame(const KissFrame&) for every complete data frame (command 0)
    // they complete, in order. Frames of other commands, frames over kMaxFrameBytes and frames
    // with an escape other than FESC TFEND / FESC TFESC are dropped and counted; de-framing goes
    // on with the next frame. A frame may arrive in any number of pieces.
    // REQUIRES: onFrame does not call push() or reset() on this object.
    template <class OnFrame> void push(std::string_view bytes, OnFrame&& onFrame);

    // Forgets a partly received frame (for a new connection); the counters stay.
    void reset() noexcept;

    // Frames delivered to onFrame so far.
    std::uint64_t framesDelivered() const noexcept { return m_delivered; }
    // Frames dropped so far for one reason, and for all reasons.
    std::uint64_t dropped(KissDropReason reason) const noexcept
    {
        return m_dropped[static_cast<std::size_t>(reason)];
    }
    std::uint64_t droppedTotal() const noexcept;

    static constexpr unsigned char kFend = 0xC0;
    static constexpr unsigned char kFesc = 0xDB;
    static constexpr unsigned char kTfend = 0xDC;
    static constexpr unsigned char kTfesc = 0xDD;

private:
    enum class State : unsigned char { Collecting, Escaped, Dropping };

    // Ends the frame at a FEND; returns true when it is a data frame to deliver.
    bool endFrame(KissFrame& frame) noexcept;
    void drop(KissDropReason reason) noexcept;

    // The type byte and up to kMaxFrameBytes bytes.
    std::array<char, kMaxFrameBytes + 1> m_buffer {};
    std::size_t m_length = 0;
    State m_state = State::Collecting;
    std::array<std::uint64_t, kKissDropReasonCount> m_dropped {};
    std::uint64_t m_delivered = 0;
};

template <class OnFrame> void KissDeframer::push(std::string_view bytes, OnFrame&& onFrame)
{
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at != end) {
        if (m_state == State::Collecting) {
            // Copy the run of plain bytes up to the next FEND or FESC in one go.
            const char* run = at;
            while (run != end && static_cast<unsigned char>(*run) != kFend
                && static_cast<unsigned char>(*run) != kFesc)
                ++run;
            const auto length = static_cast<std::size_t>(run - at);
            if (length != 0) {
                if (length > m_buffer.size() - m_length) {
                    drop(KissDropReason::TooLong);
                } else {
                    std::memcpy(m_buffer.data() + m_length, at, length);
                    m_length += length;
                }
                at = run;
                continue;
            }
        }
        auto byte = static_cast<unsigned char>(*at++);
        if (byte == kFend) {
            KissFrame frame;
            if (endFrame(frame))
                onFrame(static_cast<const KissFrame&>(frame));
            continue;
        }
        switch (m_state) {
        case State::Dropping:
            continue;
        case State::Escaped:
            if (byte == kTfend)
                byte = kFend;
            else if (byte == kTfesc)
                byte = kFesc;
            else {
                drop(KissDropReason::BadEscape);
                continue;
            }
            m_state = State::Collecting;
            break;
        case State::Collecting: // byte is FESC
            m_state = State::Escaped;
            continue;
        }
        if (m_length == m_buffer.size()) {
            drop(KissDropReason::TooLong);
            continue;
        }
        m_buffer[m_length++] = static_cast<char>(byte);
    }
}

} // namespace relaywatch
