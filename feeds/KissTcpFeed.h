/*
 * Supplies the TCP link under the shared KISS decoding: one socket per attempt, made by openLink()
 * and given up by closeLink().
 */
#pragma once

#include "feeds/FeedAddress.h"
#include "feeds/KissFeed.h"

#include <QTcpSocket>

namespace relaywatch {

// A KISS TNC over TCP, such as direwolf on port 8001.
class KissTcpFeed final : public KissFeed {
public:
    KissTcpFeed(FeedListener& listener, HostPort server, const LiveFeedTiming& timing = {},
        QObject* parent = nullptr);
    ~KissTcpFeed() override;

    QString name() const override;

protected:
    void openLink() override;
    void closeLink() override;
    QString peerText() const override;

private:
    void onError(QAbstractSocket::SocketError error);

    const HostPort m_server;
    // Null between attempts; dropSocket() clears it after scheduling its deletion.
    QTcpSocket* m_socket = nullptr;
};

} // namespace relaywatch
