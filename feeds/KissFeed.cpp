/*
 * Turns raw TNC bytes into radio packets for the listener: the receiver calls back once per
 * decoded frame, and its drop counts join the packet count in the state text.
 */
#include "feeds/KissFeed.h"

#include "feeds/HeardPacket.h"

namespace relaywatch {

QString KissFeed::detailText() const
{
    QString text = QStringLiteral(", ") + packetCount(m_receiver.packets());
    const std::string drops = m_receiver.drops().text("frame");
    if (!drops.empty())
        text += QStringLiteral(", ") + QString::fromStdString(drops);
    return text;
}

void KissFeed::bytesArrived(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    m_receiver.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        [this](std::string&& tnc2, int port) {
            listener().packetHeard(
                *this, HeardPacket { std::move(tnc2), HeardPacket::Path::Radio, port });
        });
    // Even bytes that complete no frame count as a sign of life.
    heardSomething();
    stateChanged();
}

} // namespace relaywatch
