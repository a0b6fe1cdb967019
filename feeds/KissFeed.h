#pragma once

#include "feeds/KissReceiver.h"
#include "feeds/LiveFeed.h"

#include <QByteArray>

namespace relaywatch {

// What the KISS feeds share: every data frame of every TNC port becomes a packet heard on the
// air. A radio channel may be quiet for hours, so silence alone never ends a connection.
class KissFeed : public LiveFeed {
public:
    using LiveFeed::LiveFeed;

    const KissReceiver& receiver() const { return m_receiver; }

protected:
    QString detailText() const override;
    // Subclasses hand over every byte that arrives.
    void bytesArrived(const QByteArray& bytes);
    // Subclasses call this when a link comes up, before the first byte.
    void newSession() { m_receiver.newSession(); }

private:
    KissReceiver m_receiver;
};

} // namespace relaywatch
