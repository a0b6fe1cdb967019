/*
 * Keeps one TCP session with an APRS-IS server. openLink makes the socket and connects its
 * signals, onConnected sends the login line, and onReadyRead passes the bytes to m_receiver, which
 * hands packet lines back for the listener. Socket errors and a closed connection go to
 * linkFailed, and closeLink ends the receiver's session before dropping the socket. The receiver
 * also holds the counters and login answer that detailText shows.
 */
#include "feeds/AprsIsFeed.h"

#include "feeds/HeardPacket.h"

namespace relaywatch {

AprsIsFeed::AprsIsFeed(FeedListener& listener, AprsIsSettings settings, QObject* parent)
    : LiveFeed(listener, settings.timing, parent)
    , m_settings(std::move(settings))
{
}

// Called here because a base class destructor can no longer reach this class's override. The
// socket may be null if no link was ever opened.
AprsIsFeed::~AprsIsFeed()
{
    closeLink();
}

QString AprsIsFeed::name() const
{
    return QStringLiteral("APRS-IS %1").arg(QString::fromStdString(m_settings.server.text()));
}

void AprsIsFeed::openLink()
{
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &AprsIsFeed::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &AprsIsFeed::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &AprsIsFeed::onError);
    connect(m_socket, &QTcpSocket::disconnected, this,
        [this] { linkFailed(QStringLiteral("server closed the connection")); });
    // The receiver starts afresh before connecting, so no part of a line from an earlier session
    // joins the first bytes of this one.
    m_receiver.newSession();
    m_socket->connectToHost(QString::fromStdString(m_settings.server.host), m_settings.server.port);
}

void AprsIsFeed::closeLink()
{
    m_receiver.endSession();
    dropSocket(m_socket);
}

QString AprsIsFeed::peerText() const
{
    return QString::fromStdString(m_settings.server.text());
}

QString AprsIsFeed::detailText() const
{
    // Grows to, say, " as N0CALL (receive-only), login verified by SRV1, " and then the counts.
    // The passcode itself is left out; only its source is named.
    QString text;
    if (phase() == Phase::Connecting || phase() == Phase::Connected) {
        text = QStringLiteral(" as %1").arg(QString::fromStdString(m_settings.login.call));
        switch (m_settings.passcodeSource) {
        case PasscodeSource::None:
            text += QStringLiteral(" (receive-only)");
            break;
        case PasscodeSource::Environment:
            text += QStringLiteral(" (passcode: from environment)");
            break;
        case PasscodeSource::File:
            text += QStringLiteral(" (passcode: from file)");
            break;
        }
    }
    // Until the server has answered the login, nothing is said about it.
    if (phase() == Phase::Connected && m_receiver.loginAnswer()) {
        const AprsIsLoginAnswer& answer = *m_receiver.loginAnswer();
        text += answer.verified ? QStringLiteral(", login verified")
                                : QStringLiteral(", login unverified");
        if (!answer.server.empty())
            text += QStringLiteral(" by %1").arg(QString::fromStdString(answer.server));
    }
    text += QStringLiteral(", ") + packetCount(m_receiver.packets());
    const std::string drops = m_receiver.drops().text("line");
    if (!drops.empty())
        text += QStringLiteral(", ") + QString::fromStdString(drops);
    return text;
}

void AprsIsFeed::onConnected()
{
    // The login is queued as soon as the socket connects, and linkUp does not wait for the
    // server's answer.
    const std::string line = aprsIsLoginLine(m_settings.login);
    m_socket->write(line.data(), static_cast<qint64>(line.size()));
    linkUp();
}

void AprsIsFeed::onReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    // TCP keeps no line boundaries: one read may bring part of a line or several lines, so the
    // receiver has to join them.
    const std::size_t lines = m_receiver.feed(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        [this](std::string&& line) {
            listener().packetHeard(
                *this, HeardPacket { std::move(line), HeardPacket::Path::Internet, 1 });
        });
    // Bytes that complete no line do not count as hearing something.
    if (lines == 0)
        return;
    heardSomething();
    // Counters changed; the listener rate-limits what it shows.
    stateChanged();
}

void AprsIsFeed::onError(QAbstractSocket::SocketError error)
{
    // Gives the same reason as the disconnected signal, so the text does not depend on which
    // arrives first.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return linkFailed(QStringLiteral("server closed the connection"));
    linkFailed(m_socket ? failureReason(*m_socket) : QStringLiteral("socket error"));
}

} // namespace relaywatch
