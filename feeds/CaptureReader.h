#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <string>

class QSocketNotifier;
class QTimer;

namespace relaywatch {

// Reads the bytes of a capture from a file descriptor on the event loop without ever blocking
// it: a regular file a chunk per zero-time timer tick, anything else (pipe, terminal, FIFO)
// one read each time the descriptor turns readable. Reading starts paused.
class CaptureReader : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kChunkSize = 256 * 1024;

    // Reads fd; closes it on destruction when owned. what names the input in messages.
    // Throws HostCallFailed when fd cannot be read (closing it first when owned).
    CaptureReader(int fd, bool owned, const std::string& what);
    ~CaptureReader() override;
    CaptureReader(const CaptureReader&) = delete;
    CaptureReader& operator=(const CaptureReader&) = delete;

    // Starts or pauses reading; does nothing after the end.
    void setReading(bool on);
    // True once the input ended or failed.
    bool atEnd() const { return m_atEnd; }
    // Why reading stopped early; empty at a plain end of input.
    const QString& errorString() const { return m_error; }

signals:
    void chunkRead(const QByteArray& bytes);
    // End of input or a read failure (see errorString). Raised once.
    void ended();

private:
    void readOnce();
    void stop();

    const int m_fd;
    const bool m_owned;
    const std::string m_what;
    QTimer* m_timer = nullptr; // regular files
    QSocketNotifier* m_notifier = nullptr; // everything else
    bool m_atEnd = false;
    QString m_error;
};

} // namespace relaywatch
