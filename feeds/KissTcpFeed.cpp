/*
 * Runs a KISS TNC connection over TCP. openLink() only starts connecting; the socket's signals
 * later report success, bytes or failure to the base class, which calls closeLink() before each
 * retry and on stop.
 */
#include "feeds/KissTcpFeed.h"

namespace relaywatch {

KissTcpFeed::KissTcpFeed(
    FeedListener& listener, HostPort server, const LiveFeedTiming& timing, QObject* parent)
    : KissFeed(listener, timing, parent)
    , m_server(std::move(server))
{
}

KissTcpFeed::~KissTcpFeed()
{
    closeLink();
}

QString KissTcpFeed::name() const
{
    return QStringLiteral("KISS %1").arg(peerText());
}

QString KissTcpFeed::peerText() const
{
    return QString::fromStdString(m_server.text());
}

void KissTcpFeed::openLink()
{
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        newSession();
        linkUp();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { bytesArrived(m_socket->readAll()); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, &KissTcpFeed::onError);
    connect(m_socket, &QTcpSocket::disconnected, this,
        [this] { linkFailed(QStringLiteral("TNC closed the connection")); });
    m_socket->connectToHost(QString::fromStdString(m_server.host), m_server.port);
}

void KissTcpFeed::closeLink()
{
    dropSocket(m_socket);
}

void KissTcpFeed::onError(QAbstractSocket::SocketError error)
{
    // A remote close can raise both this error and disconnected(), so both give the same text; the
    // first one wins, since linkFailed() closes the link and cuts the signals.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return linkFailed(QStringLiteral("TNC closed the connection"));
    linkFailed(failureReason(*m_socket));
}

} // namespace relaywatch
