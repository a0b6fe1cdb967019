/*
 * Settles KISS frames at their end and keeps the drop counts. push() fills m_buffer and moves
 * m_state; at a FEND it calls endFrame(), which either hands out a view of the buffer or refuses
 * the frame. drop() counts a failure at once, and the rest of that frame is then skipped until its
 * FEND.
 */
#include "aprs/KissDeframer.h"

namespace relaywatch {

std::string_view kissDropReasonText(KissDropReason reason) noexcept
{
    switch (reason) {
    case KissDropReason::TooLong:
        return "too long";
    case KissDropReason::BadEscape:
        return "bad escape";
    case KissDropReason::NotData:
        return "not data";
    }
    return "unknown";
}

void KissDeframer::reset() noexcept
{
    m_length = 0;
    m_state = State::Collecting;
}

std::uint64_t KissDeframer::droppedTotal() const noexcept
{
    std::uint64_t total = 0;
    for (const std::uint64_t count : m_dropped)
        total += count;
    return total;
}

void KissDeframer::drop(KissDropReason reason) noexcept
{
    ++m_dropped[static_cast<std::size_t>(reason)];
    m_state = State::Dropping;
}

bool KissDeframer::endFrame(KissFrame& frame) noexcept
{
    const State state = m_state;
    const std::size_t length = m_length;
    // Clears length and state, hence the copies above; the buffer's bytes stay, so the view made
    // below still reads them.
    reset();
    if (state == State::Dropping)
        return false; // counted when it went wrong
    if (state == State::Escaped) {
        // FESC followed by FEND: the escape never completed.
        ++m_dropped[static_cast<std::size_t>(KissDropReason::BadEscape)];
        return false;
    }
    if (length == 0)
        return false; // a FEND run between frames
    const auto type = static_cast<unsigned char>(m_buffer[0]);
    if ((type & 0x0F) != 0) {
        ++m_dropped[static_cast<std::size_t>(KissDropReason::NotData)];
        return false;
    }
    frame.port = type >> 4;
    // A lone type byte gives an empty view and still counts as delivered.
    frame.bytes = std::string_view(m_buffer.data() + 1, length - 1);
    ++m_delivered;
    return true;
}

} // namespace relaywatch
