#pragma once

#include "feeds/Feed.h"
#include "feeds/ReconnectBackoff.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QString>
#include <QTimer>

#include <cstdint>

class QTcpSocket;

namespace relaywatch {

// How a live feed waits: before each new attempt, for a connection, and for a sign of life.
struct LiveFeedTiming {
    int firstRetryMs = 1000;
    int longestRetryMs = 60000;
    // An attempt that is not connected after this long has failed.
    int connectTimeoutMs = 30000;
    // A connection that brings nothing for this long is dead; 0 never gives up on a quiet one
    // (a radio channel may be quiet for hours).
    int silenceLimitMs = 0;
};

// A feed that keeps a connection open: it connects, hears, and when the connection fails,
// refuses or falls silent it waits (see ReconnectBackoff) and connects again, for as long as it
// lives. Subclasses move the bytes; this class keeps the phases, the timers and the state text.
class LiveFeed : public Feed {
public:
    enum class Phase { NotStarted, Connecting, Connected, Waiting, Stopped };

    LiveFeed(FeedListener& listener, const LiveFeedTiming& timing, QObject* parent = nullptr);

    void start() override;
    // Closes the connection and makes no new attempt.
    void stop() override;
    // "connecting to X", "connected to X, ...", "retrying in 4 s (connection refused)", then
    // the subclass's counters.
    QString stateText() const override;

    Phase phase() const { return m_phase; }
    // Attempts made so far, the first included.
    int attempts() const { return m_attempts; }
    // While waiting: how long this wait is, in milliseconds.
    int waitMs() const { return m_waitMs; }

protected:
    // Begins one attempt; it ends in linkUp() or linkFailed().
    virtual void openLink() = 0;
    // Drops the link at once; it must not call back.
    virtual void closeLink() = 0;
    // Where the feed connects, for the state text ("127.0.0.1:14580", "/dev/ttyUSB0").
    virtual QString peerText() const = 0;
    // What the feed adds after the phase: ", login verified ...", ", 12 packets ...". Empty or
    // starting with ", ".
    virtual QString detailText() const = 0;

    // The attempt connected.
    void linkUp();
    // The attempt or the connection failed; reason goes into the state text.
    void linkFailed(const QString& reason);
    // Something came in: the connection is alive, and this session counts as one that worked.
    void heardSomething();
    // "1 packet", "12 packets".
    static QString packetCount(std::uint64_t packets);
    // The device's error text as a failure reason: its first letter lower case, as the state
    // text goes on mid-sentence.
    static QString failureReason(const QIODevice& device);
    // Drops a socket opened by openLink() without calling back, and forgets it; none is fine.
    void dropSocket(QTcpSocket*& socket);
    // The state text changed for a reason of the subclass's own (a counter, a login answer).
    void stateChanged() { listener().feedStateChanged(*this); }

private:
    void attempt();

    const LiveFeedTiming m_timing;
    ReconnectBackoff m_backoff;
    Phase m_phase = Phase::NotStarted;
    QTimer m_retry;
    QTimer m_deadline; // connect timeout while connecting, silence limit while connected
    bool m_sessionHeard = false;
    int m_attempts = 0;
    int m_waitMs = 0;
    QString m_failure;
};

} // namespace relaywatch
