#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace relaywatch {

// A pseudo-terminal whose far end the feed opens through a link of the test's choosing, so the
// "device" can vanish and come back under the same name.
class PtyPeer {
public:
    explicit PtyPeer(const QString& link)
        : m_link(link)
    {
        open();
    }
    ~PtyPeer() { close(); }

    bool open()
    {
        int slave = -1;
        if (openpty(&m_master, &slave, nullptr, nullptr, nullptr) != 0)
            return false;
        termios raw {};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        const QString slavePath = QString::fromLocal8Bit(ttyname(slave));
        ::close(slave);
        QFile::remove(m_link);
        return QFile::link(slavePath, m_link);
    }
    void close()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
        QFile::remove(m_link);
    }
    bool write(const QByteArray& bytes) const
    {
        return m_master >= 0 && ::write(m_master, bytes.constData(), bytes.size()) == bytes.size();
    }

private:
    const QString m_link;
    int m_master = -1;
};

} // namespace relaywatch
