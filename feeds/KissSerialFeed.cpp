/*
 * Runs a KISS TNC on a serial port under the reconnecting base class. Each attempt creates a new
 * port and opens it read-only; its bytes then go to the shared KISS decoding until an error or a
 * stop closes it.
 */
#include "feeds/KissSerialFeed.h"

namespace relaywatch {

KissSerialFeed::KissSerialFeed(
    FeedListener& listener, SerialDevice device, const LiveFeedTiming& timing, QObject* parent)
    : KissFeed(listener, timing, parent)
    , m_device(std::move(device))
{
}

KissSerialFeed::~KissSerialFeed()
{
    // Closed here because a virtual closeLink() no longer reaches this class once the base
    // destructor runs.
    closeLink();
}

QString KissSerialFeed::name() const
{
    return QStringLiteral("KISS serial %1").arg(QString::fromStdString(m_device.device));
}

QString KissSerialFeed::peerText() const
{
    return QStringLiteral("%1 at %2 baud")
        .arg(QString::fromStdString(m_device.device))
        .arg(m_device.baud);
}

void KissSerialFeed::openLink()
{
    m_port = new QSerialPort(this);
    m_port->setPortName(QString::fromLocal8Bit(m_device.device.c_str()));
    m_port->setBaudRate(m_device.baud);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadOnly)) {
        linkFailed(failureReason(*m_port));
        return;
    }
    // Signals are connected only after a successful open, so a failed open is reported once, by
    // the branch above.
    connect(m_port, &QSerialPort::readyRead, this, [this] { bytesArrived(m_port->readAll()); });
    connect(m_port, &QSerialPort::errorOccurred, this, &KissSerialFeed::onError);
    newSession();
    linkUp();
}

void KissSerialFeed::closeLink()
{
    if (!m_port)
        return;
    m_port->disconnect(this);
    if (m_port->isOpen())
        m_port->close();
    // Deletion waits for the event loop, as this may run inside one of the port's own signals.
    m_port->deleteLater();
    m_port = nullptr;
}

void KissSerialFeed::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
        return;
    linkFailed(failureReason(*m_port));
}

} // namespace relaywatch
