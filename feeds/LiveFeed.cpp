/*
 * Drives a connection through its phases and retries it until stopped. attempt() arms the deadline
 * and calls the subclass's openLink(), which answers with linkUp() or linkFailed(). A failure
 * closes the link, takes a delay from the back-off and arms the retry timer, which leads back to
 * attempt(). One deadline timer serves first as connect timeout, then as silence limit. After
 * stop(), neither start() nor a late timer opens a link again.
 */
#include "feeds/LiveFeed.h"

#include <QTcpSocket>

namespace relaywatch {

namespace {

// Whole seconds for the state text, rounded up: no wait shows shorter than it is.
int secondsUp(int ms)
{
    // For example 1500 ms gives (1500 + 999) / 1000 = 2, and 2000 ms also gives 2.
    return (ms + 999) / 1000;
}

} // namespace

LiveFeed::LiveFeed(FeedListener& listener, const LiveFeedTiming& timing, QObject* parent)
    : Feed(listener, parent)
    , m_timing(timing)
    , m_backoff(timing.firstRetryMs, timing.longestRetryMs)
{
    m_retry.setSingleShot(true);
    m_deadline.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &LiveFeed::attempt);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::Connecting)
            linkFailed(QStringLiteral("no connection after %1 s")
                           .arg(secondsUp(m_timing.connectTimeoutMs)));
        else if (m_phase == Phase::Connected)
            linkFailed(
                QStringLiteral("nothing heard for %1 s").arg(secondsUp(m_timing.silenceLimitMs)));
    });
}

void LiveFeed::start()
{
    if (m_phase == Phase::NotStarted)
        attempt();
}

QString LiveFeed::packetCount(std::uint64_t packets)
{
    return packets == 1 ? QStringLiteral("1 packet") : QStringLiteral("%1 packets").arg(packets);
}

QString LiveFeed::failureReason(const QIODevice& device)
{
    QString reason = device.errorString();
    if (!reason.isEmpty())
        reason[0] = reason[0].toLower();
    return reason;
}

void LiveFeed::dropSocket(QTcpSocket*& socket)
{
    if (!socket)
        return;
    socket->disconnect(this);
    socket->abort();
    // Deferred, because this can run inside a signal the socket is still emitting.
    socket->deleteLater();
    socket = nullptr;
}

void LiveFeed::stop()
{
    if (m_phase == Phase::Stopped)
        return;
    m_retry.stop();
    m_deadline.stop();
    closeLink();
    m_phase = Phase::Stopped;
    stateChanged();
}

QString LiveFeed::stateText() const
{
    QString text;
    switch (m_phase) {
    case Phase::NotStarted:
        text = QStringLiteral("not started");
        break;
    case Phase::Connecting:
        text = QStringLiteral("connecting to %1").arg(peerText());
        break;
    case Phase::Connected:
        text = QStringLiteral("connected to %1").arg(peerText());
        break;
    case Phase::Waiting:
        text = QStringLiteral("retrying in %1 s (%2)").arg(secondsUp(m_waitMs)).arg(m_failure);
        break;
    case Phase::Stopped:
        text = QStringLiteral("stopped");
        break;
    }
    return text + detailText();
}

void LiveFeed::attempt()
{
    if (m_phase == Phase::Stopped)
        return;
    m_phase = Phase::Connecting;
    m_sessionHeard = false;
    ++m_attempts;
    // Armed before openLink(): a link that opens or fails at once has linkUp() or linkFailed()
    // stop or restart this timer, which arming it afterwards would undo.
    m_deadline.start(m_timing.connectTimeoutMs);
    stateChanged();
    openLink();
}

void LiveFeed::linkUp()
{
    if (m_phase != Phase::Connecting)
        return;
    m_phase = Phase::Connected;
    if (m_timing.silenceLimitMs > 0)
        m_deadline.start(m_timing.silenceLimitMs);
    else
        m_deadline.stop();
    stateChanged();
}

void LiveFeed::linkFailed(const QString& reason)
{
    if (m_phase != Phase::Connecting && m_phase != Phase::Connected)
        return; // one failure often comes as an error and a disconnect
    m_deadline.stop();
    closeLink();
    // Reset before the delay is drawn: with the default timing a session that heard something
    // waits 1000 ms again, while fruitless attempts wait 1000, 2000, 4000 and so on up to 60000
    // ms.
    if (m_sessionHeard)
        m_backoff.reset();
    const int delay = m_backoff.nextDelayMs();
    m_phase = Phase::Waiting;
    m_failure = reason;
    m_waitMs = delay;
    m_retry.start(delay);
    stateChanged();
}

void LiveFeed::heardSomething()
{
    m_sessionHeard = true;
    // Each arrival restarts the full silence limit.
    if (m_phase == Phase::Connected && m_timing.silenceLimitMs > 0)
        m_deadline.start(m_timing.silenceLimitMs);
}

} // namespace relaywatch
