#pragma once

#include "feeds/HeardPacket.h"

#include <QObject>
#include <QString>

namespace relaywatch {

class Feed;

// Receives what the feeds hear. Implemented by the stand-in host; every call comes from the
// event loop of the GUI thread.
class FeedListener {
public:
    virtual ~FeedListener() = default;

    // One packet, in the order the feed heard it.
    virtual void packetHeard(Feed& feed, HeardPacket&& packet) = 0;
    // The feed's stateText() changed.
    virtual void feedStateChanged(Feed& feed) = 0;
    // The feed has ended for good (a capture reached its end). Live feeds never end.
    virtual void feedEnded(Feed& feed) = 0;
};

// A source of packets: a capture file or standard input, an APRS-IS server, a KISS TNC over TCP
// or over a serial line. Feeds run on the GUI thread with Qt's asynchronous I/O.
class Feed : public QObject {
public:
    explicit Feed(FeedListener& listener, QObject* parent = nullptr)
        : QObject(parent)
        , m_listener(listener)
    {
    }

    // What the user calls it, e.g. "APRS-IS euro.aprs2.net:14580", "KISS 127.0.0.1:8001";
    // the same for the feed's whole life.
    virtual QString name() const = 0;
    // One line for the status bar and standard error, e.g. "connected, 1234 packets,
    // 2 lines dropped (too long)" or "retrying in 8 s (connection refused)".
    virtual QString stateText() const = 0;
    // Begins reading or connecting; called once, from the event loop.
    virtual void start() = 0;
    // While paused, a feed that can wait (a capture) stops reading. Live feeds keep hearing.
    virtual void setPaused(bool paused) { (void)paused; }
    // True for a feed that can wait without losing anything (a capture): the host pauses it
    // instead of holding its packets. A live feed's packets are held, and bounded.
    virtual bool canWait() const { return false; }
    // Stops hearing for good, because the program is ending: nothing more reaches the listener.
    virtual void stop() { setPaused(true); }

protected:
    FeedListener& listener() const { return m_listener; }

private:
    FeedListener& m_listener;
};

} // namespace relaywatch
