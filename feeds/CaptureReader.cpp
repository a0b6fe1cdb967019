/*
 * Turns a descriptor into chunkRead signals paced by the event loop, followed by a single ended.
 * The constructor picks one of two wake-up sources, a timer or a notifier, and both lead to
 * readOnce, which emits at most one chunk per call. setReading switches that source on and off,
 * and stop shuts it for good once the input ends or fails.
 */
#include "feeds/CaptureReader.h"

#include "host/HostErrors.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace relaywatch {

CaptureReader::CaptureReader(int fd, bool owned, const std::string& what)
    : m_fd(fd)
    , m_owned(owned)
    , m_what(what)
{
    struct stat info { };
    std::string problem;
    if (::fstat(fd, &info) != 0)
        problem = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        problem = "is a directory";
    if (!problem.empty()) {
        // A constructor that throws gets no destructor call, so an owned descriptor has to be
        // closed here.
        if (owned)
            ::close(fd);
        throw HostCallFailed("cannot read " + what + ": " + problem);
    }

    // Polling a regular file always says "readable", so a timer paces it instead.
    if (S_ISREG(info.st_mode)) {
        m_timer = new QTimer(this);
        m_timer->setInterval(0);
        connect(m_timer, &QTimer::timeout, this, &CaptureReader::readOnce);
    } else {
        m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        // A new notifier starts enabled, but reading has to begin paused.
        m_notifier->setEnabled(false);
        connect(m_notifier, &QSocketNotifier::activated, this, &CaptureReader::readOnce);
    }
}

CaptureReader::~CaptureReader()
{
    // The notifier must go before its descriptor does.
    delete m_notifier;
    if (m_owned)
        ::close(m_fd);
}

void CaptureReader::setReading(bool on)
{
    if (m_atEnd)
        return;
    if (m_timer) {
        if (on && !m_timer->isActive())
            m_timer->start();
        else if (!on)
            m_timer->stop();
    } else {
        m_notifier->setEnabled(on);
    }
}

void CaptureReader::readOnce()
{
    if (m_atEnd)
        return;
    QByteArray bytes(kChunkSize, Qt::Uninitialized);
    ssize_t count;
    do {
        // One read per wake-up: it cannot block, as the descriptor was readable.
        count = ::read(m_fd, bytes.data(), static_cast<size_t>(bytes.size()));
    } while (count < 0 && errno == EINTR);
    if (count > 0) {
        bytes.truncate(count);
        emit chunkRead(bytes);
        return;
    }
    // Having nothing to read yet is no failure: the source stays on and the next wake-up tries
    // again.
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    // A count of 0 is the plain end of input and leaves m_error empty.
    if (count < 0)
        m_error = QString::fromStdString("cannot read " + m_what + ": ")
            + QString::fromLocal8Bit(std::strerror(errno));
    // m_atEnd is set before ended goes out, so a slot already sees atEnd() true and cannot restart
    // reading.
    stop();
    emit ended();
}

void CaptureReader::stop()
{
    m_atEnd = true;
    if (m_timer)
        m_timer->stop();
    if (m_notifier)
        m_notifier->setEnabled(false);
}

} // namespace relaywatch
