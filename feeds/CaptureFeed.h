#pragma once

#include "feeds/CaptureDecoder.h"
#include "feeds/Feed.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

namespace relaywatch {

class CaptureReader;
class CaptureWorker;
struct CaptureBatch;

// A TNC2 monitor capture read from a file or from standard input ("-"). Lines are handed on in
// file order, at most kBatchSize per event-loop turn or at the pace asked for. While paused
// nothing is handed on and reading stops once kQueueLimit packets wait, so a held capture
// costs bounded memory and loses nothing. Ends once the input ended and every packet was
// handed on.
// A regular file (also one given as standard input) is read, split, checked and its positions
// decoded on a thread of its own (CaptureWorker), which the GUI thread only takes ready packets
// from; a pipe or terminal is read on the event loop (CaptureReader), as it may stay silent.
class CaptureFeed final : public Feed {
public:
    static constexpr int kBatchSize = 4096;
    static constexpr std::size_t kQueueLimit = 4096;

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
    void stop() override;

    // What the input held so far: the lines read, whether handed on yet or not.
    CaptureCounts counts() const;
    // The input ended and every packet was handed on.
    bool finished() const { return m_inputEnded && !hasPacket(); }

private:
    void onChunk(const QByteArray& bytes);
    void onInputEnded();
    void onWorkerWoke();
    // The oldest packet not yet handed on, or nullptr when none is ready.
    HeardPacket* nextPacket();
    void popPacket();
    bool hasPacket() const;
    void onTick();
    void schedule();
    void updateReading();
    void restartPace();
    // Ends the worker once its capture is handed on, keeping what it counted.
    void releaseWorker();
    // Packets due since the pace started.
    std::uint64_t packetsDue() const;
    int msUntilNextPacket() const;

    const double m_pace;
    const std::string m_what;
    // Exactly one of the two reads.
    std::unique_ptr<CaptureReader> m_reader;
    CaptureDecoder m_decoder; // the reader's
    std::unique_ptr<CaptureWorker> m_worker;
    std::optional<CaptureCounts> m_endCounts; // the released worker's
    int m_wakeFd = -1; // an eventfd the worker's thread signals
    std::unique_ptr<QSocketNotifier> m_wakeNotifier;
    std::unique_ptr<CaptureBatch> m_batch; // taken from the worker, being handed on
    std::size_t m_batchAt = 0;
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
