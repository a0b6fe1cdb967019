#pragma once

#include "feeds/FeedAddress.h"
#include "feeds/KissFeed.h"

#include <QSerialPort>

namespace relaywatch {

// A KISS TNC on a serial line (8 data bits, no parity, 1 stop bit, no flow control). A device
// that cannot be opened or that goes away (a USB adapter pulled) is opened again with the
// back-off.
class KissSerialFeed final : public KissFeed {
public:
    KissSerialFeed(FeedListener& listener, SerialDevice device, const LiveFeedTiming& timing = {},
        QObject* parent = nullptr);
    ~KissSerialFeed() override;

    QString name() const override;

protected:
    void openLink() override;
    void closeLink() override;
    QString peerText() const override;

private:
    void onError(QSerialPort::SerialPortError error);

    const SerialDevice m_device;
    QSerialPort* m_port = nullptr;
};

} // namespace relaywatch
