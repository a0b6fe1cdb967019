#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace relaywatch {

// A TCP server for the tests on a loopback address: it accepts every client, keeps what each
// one sent, and sends or closes on the test's word. Only 127.0.0.1 or ::1, never anything else.
class LoopbackServer {
public:
    explicit LoopbackServer(const QHostAddress& address = QHostAddress::LocalHost)
        : m_address(address)
    {
        Q_ASSERT(address.isLoopback());
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection()) {
                m_clients.append(client);
                m_received.append(QByteArray());
                const qsizetype index = m_clients.size() - 1;
                QObject::connect(client, &QTcpSocket::readyRead, client,
                    [this, client, index] { m_received[index] += client->readAll(); });
            }
        });
    }

    // Listens on port, or on a free one for 0. False when the port is taken.
    bool listen(quint16 port = 0) { return m_server.listen(m_address, port); }
    void stopListening() { m_server.close(); }
    quint16 port() const { return m_server.serverPort(); }

    // Clients accepted so far, the closed ones included.
    qsizetype connections() const { return m_clients.size(); }
    // What client number index (from 0) sent.
    QByteArray received(qsizetype index) const
    {
        return index < m_received.size() ? m_received[index] : QByteArray();
    }
    // Sends to the newest client; false when it is gone.
    bool send(const QByteArray& bytes)
    {
        QTcpSocket* client = newest();
        if (!client || client->state() != QAbstractSocket::ConnectedState)
            return false;
        client->write(bytes);
        return true;
    }
    // Closes the newest client's connection.
    void closeNewest()
    {
        if (QTcpSocket* client = newest())
            client->disconnectFromHost();
    }
    // True while the newest client is connected.
    bool newestConnected() const
    {
        const QTcpSocket* client = newest();
        return client && client->state() == QAbstractSocket::ConnectedState;
    }

private:
    QTcpSocket* newest() const { return m_clients.isEmpty() ? nullptr : m_clients.last().data(); }

    const QHostAddress m_address;
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_clients;
    QList<QByteArray> m_received;
};

} // namespace relaywatch
