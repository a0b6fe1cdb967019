#pragma once

#include "feeds/AprsIsLogin.h"
#include "feeds/AprsIsReceiver.h"
#include "feeds/FeedAddress.h"
#include "feeds/LiveFeed.h"

#include <QTcpSocket>

namespace relaywatch {

struct AprsIsSettings {
    HostPort server;
    AprsIsLogin login;
    PasscodeSource passcodeSource = PasscodeSource::None;
    LiveFeedTiming timing = defaultTiming();

    // Servers send a keepalive about every 20 s, so 90 s without a line means a dead link.
    static LiveFeedTiming defaultTiming()
    {
        LiveFeedTiming timing;
        timing.silenceLimitMs = 90000;
        return timing;
    }
};

// An APRS-IS client that only listens: connects (IPv4 or IPv6, names resolved), logs in with
// the filter, and hands every packet line over as heard through the internet.
class AprsIsFeed final : public LiveFeed {
public:
    AprsIsFeed(FeedListener& listener, AprsIsSettings settings, QObject* parent = nullptr);
    ~AprsIsFeed() override;

    QString name() const override;
    const AprsIsReceiver& receiver() const { return m_receiver; }

protected:
    void openLink() override;
    void closeLink() override;
    QString peerText() const override;
    QString detailText() const override;

private:
    void onConnected();
    void onReadyRead();
    void onError(QAbstractSocket::SocketError error);

    AprsIsSettings m_settings;
    QTcpSocket* m_socket = nullptr;
    AprsIsReceiver m_receiver;
};

} // namespace relaywatch
