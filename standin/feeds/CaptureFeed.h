#pragma once

#include "CaptureDecoder.h"
#include "Feed.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <string>

namespace relaywatch {

class CaptureReader;

// A TNC2 monitor capture read from a file or from standard input ("-"). Lines are handed on in
// file order, at most kBatchSize per event-loop turn or at the pace asked for. While paused
// nothing is handed on and reading stops once kQueueLimit packets wait, so a held capture
// costs bounded memory and loses nothing. Ends once the input ended and every packet was
// handed on.
class CaptureFeed final : public Feed {
public:
    static constexpr int kBatchSize = 4096;
    static constexpr std::size_t kQueueLimit = 8192;

    // Opens path ("-" for standard input). pace in packets per second, 0 as fast as taken.
    // Throws HostCallFailed when the capture cannot be opened or read.
    CaptureFeed(FeedListener& listener, const std::string& path, double pace,
        CaptureForm form = CaptureForm::Auto);
    ~CaptureFeed() override;

    QString name() const override;
    QString stateText() const override;
    void start() override;
    void setPaused(bool paused) override;
    bool canWait() const override { return true; }

    const CaptureCounts& counts() const { return m_decoder.counts(); }
    // The input ended and every packet was handed on.
    bool finished() const { return m_inputEnded && !m_decoder.hasPacket(); }

private:
    void onChunk(const QByteArray& bytes);
    void onInputEnded();
    void onTick();
    void schedule();
    void updateReading();
    void restartPace();
    // Packets due since the pace started.
    std::uint64_t packetsDue() const;
    int msUntilNextPacket() const;

    const double m_pace;
    const std::string m_what;
    std::unique_ptr<CaptureReader> m_reader;
    CaptureDecoder m_decoder;
    QTimer m_tick;
    bool m_started = false;
    bool m_paused = false;
    bool m_inputEnded = false;
    bool m_endReported = false;
    bool m_handing = false;
    // A pace keeps to a schedule from the clock: packet k is due k / pace seconds after the
    // clock started; m_paced were handed on since.
    QElapsedTimer m_paceClock;
    std::uint64_t m_paced = 0;
};

} // namespace relaywatch
