/*
 * Turns KISS bytes into TNC2 packets, folding de-framer and AX.25 drops into one tally.
 */
#include "feeds/KissReceiver.h"

#include "aprs/Ax25Frame.h"

namespace relaywatch {

void KissReceiver::feed(
    std::string_view bytes, const std::function<void(std::string&&, int)>& onPacket)
{
    m_deframer.push(bytes, [&](const KissFrame& frame) {
        const Ax25Error error = decodeAx25UiFrame(frame.bytes, m_tnc2);
        if (error != Ax25Error::None) {
            m_drops.add(ax25ErrorText(error));
            return;
        }
        ++m_packets;
        onPacket(std::string(m_tnc2), static_cast<int>(frame.port) + 1);
    });
    for (std::size_t i = 0; i < kKissDropReasonCount; ++i) {
        const auto reason = static_cast<KissDropReason>(i);
        // The de-framer's counts are running totals, so only the growth since the last feed is
        // added: 5 now after 3 seen adds 2.
        const std::uint64_t now = m_deframer.dropped(reason);
        m_drops.add(kissDropReasonText(reason), now - m_kissDropsSeen[i]);
        m_kissDropsSeen[i] = now;
    }
}

} // namespace relaywatch
