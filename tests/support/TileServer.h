/*
 * Serves generated map tiles over real sockets and keeps the figures a test needs to judge a
 * client's network use. It runs on signals and timers: accept() takes a connection, read() cuts
 * the incoming bytes into request heads and records them, and a timer then calls answer(). These
 * callbacks and the accessors share plain members without locking, so use the object on one thread
 * with a running event loop. Records, failures and settings outlast stop(), so a test can take the
 * server away and call listen() again.
 */
#pragma once

#include "tests/support/GeneratedTiles.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace relaywatch {

// An HTTP/1.1 tile server on the loopback interface for the tests: answers GET /z/x/y.png
// with a generated tile, keeps connections open, and records every request, how many
// connections were open at once and how many requests were under way at once. Paths under
// /junk/ get 200 OK with a body that is no image; other paths that are no tile get 404.
class TileServer {
public:
    // atMs is when the whole head had arrived, in milliseconds since the server object was
    // constructed.
    struct Request {
        QByteArray path;
        QByteArray userAgent;
        qint64 atMs = 0;
    };

    TileServer() { m_clock.start(); }
    ~TileServer() { stop(); }

    // Listens on 127.0.0.1 at port (0: any free port).
    bool listen(quint16 port = 0)
    {
        m_server = std::make_unique<QTcpServer>();
        QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                accept(socket);
        });
        return m_server->listen(QHostAddress::LocalHost, port);
    }
    // Stops listening and drops every connection, as a server going away does.
    void stop()
    {
        if (m_server)
            m_server->close();
        // For a connected socket abort() emits disconnected at once, which runs the handler set in
        // accept(). Sockets that closed earlier have been deleted by deleteLater(), so their
        // QPointers are null.
        for (const QPointer<QTcpSocket>& socket : m_sockets) {
            if (socket)
                socket->abort();
        }
        m_sockets.clear();
        m_open = 0;
        m_server.reset();
    }
    quint16 port() const { return m_server ? m_server->serverPort() : 0; }
    QString tileTemplate() const
    {
        return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(port());
    }

    // Answers for a path: 404 the next count times (-1: always).
    void failPath(const QByteArray& path, int count) { m_failures[path] = count; }
    // Waits this long before answering, so requests pile up when a client lets them.
    void setDelayMs(int ms) { m_delayMs = ms; }
    // Cache-Control sent with every tile.
    void setCacheControl(const QByteArray& value) { m_cacheControl = value; }

    const std::vector<Request>& requests() const { return m_requests; }
    std::vector<QByteArray> paths() const
    {
        std::vector<QByteArray> result;
        for (const Request& r : m_requests)
            result.push_back(r.path);
        return result;
    }
    int requestsFor(const QByteArray& path) const
    {
        return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(),
            [&](const Request& r) { return r.path == path; }));
    }
    int connectionsSeen() const { return m_connections; }
    // The clock of Request::atMs.
    qint64 nowMs() const { return m_clock.elapsed(); }
    int mostOpenAtOnce() const { return m_mostOpen; }
    int mostPendingAtOnce() const { return m_mostPending; }
    void clearRecords()
    {
        m_requests.clear();
        // Connections still open belong to the new peak: with two kept alive, mostOpenAtOnce()
        // starts again at 2 while connectionsSeen() starts at 0.
        m_mostOpen = m_open;
        m_mostPending = 0;
        m_connections = 0;
    }

private:
    void accept(QTcpSocket* socket)
    {
        ++m_connections;
        m_mostOpen = std::max(m_mostOpen, ++m_open);
        m_sockets.push_back(socket);
        // The buffer is keyed by the socket's address, so it must go with the socket: a later one
        // could get the same address and inherit leftover bytes. deleteLater() is used because the
        // socket is still emitting.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            m_open = std::max(0, m_open - 1);
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
    }

    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        // TCP may split a head or deliver several together, so bytes gather per socket until a
        // blank line ends a head; an unfinished rest waits for the next readyRead.
        buffer += socket->readAll();
        // Bounded: each pass consumes one whole request head.
        for (int end = buffer.indexOf("\r\n\r\n"); end >= 0; end = buffer.indexOf("\r\n\r\n")) {
            const QByteArray head = buffer.left(end);
            buffer.remove(0, end + 4);
            const QList<QByteArray> lines = head.split('\n');
            // For "GET /3/4/2.png HTTP/1.1" the path is item 1. A missing item gives an empty
            // path, which is recorded and answered with 404.
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            Request request;
            request.path = requestLine.value(1);
            request.atMs = m_clock.elapsed();
            for (const QByteArray& line : lines) {
                if (line.toLower().startsWith("user-agent:"))
                    request.userAgent = line.mid(11).trimmed();
            }
            m_requests.push_back(request);
            m_mostPending = std::max(m_mostPending, ++m_pending);
            QPointer<QTcpSocket> target(socket);
            // Even a delay of 0 goes through the event loop, so heads read in one pass are all
            // pending before the first is answered. With the socket as context, the call is
            // dropped once the socket is deleted.
            QTimer::singleShot(m_delayMs, socket, [this, target, path = request.path] {
                --m_pending;
                if (target)
                    answer(target, path);
            });
        }
    }

    void answer(QTcpSocket* socket, const QByteArray& path)
    {
        static const QRegularExpression tilePath(QStringLiteral("^/(\\d+)/(\\d+)/(\\d+)\\.png$"));
        const QRegularExpressionMatch match = tilePath.match(QString::fromLatin1(path));
        // A path without an entry gets 0, no failures. failPath(p, 2) gives 404, 404 and then the
        // tile; -1 is never counted down, so it fails for good. Paths under /junk/ are tested
        // first and leave the count alone.
        int& failures = m_failures[path];
        QByteArray status = "200 OK";
        QByteArray body;
        if (path.startsWith("/junk/")) {
            body = "<html>not an image</html>";
        } else if (!match.hasMatch() || failures != 0) {
            if (failures > 0)
                --failures;
            status = "404 Not Found";
            body = "no such tile";
        } else {
            body = generatedTilePng(
                match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        }
        // HTTP dates use English names whatever the user's locale, hence the C locale.
        const QByteArray date = QLocale::c()
                                    .toString(QDateTime::currentDateTimeUtc(),
                                        QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                                    .toLatin1();
        QByteArray response = "HTTP/1.1 " + status + "\r\n";
        response += "Content-Type: "
            + QByteArray(body.startsWith("\x89PNG") ? "image/png" : "text/plain") + "\r\n";
        // The connection stays open, so this length tells the client where the body ends.
        response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        response += "Cache-Control: " + m_cacheControl + "\r\n";
        response += "Date: " + date + "\r\n";
        response += "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n";
        response += "Connection: keep-alive\r\n\r\n";
        socket->write(response + body);
    }

    std::unique_ptr<QTcpServer> m_server;
    std::vector<QPointer<QTcpSocket>> m_sockets;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<QByteArray, int> m_failures;
    std::vector<Request> m_requests;
    QElapsedTimer m_clock;
    QByteArray m_cacheControl = "max-age=86400";
    int m_delayMs = 0;
    int m_open = 0;
    int m_mostOpen = 0;
    int m_pending = 0;
    int m_mostPending = 0;
    int m_connections = 0;
};

} // namespace relaywatch
