#include "feeds/CaptureFeed.h"

#include "feeds/CaptureReader.h"
#include "feeds/CaptureWorker.h"
#include "host/HostErrors.h"
#include "text/ControlEscape.h"
#include "text/Prefetch.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace relaywatch {

namespace {

// The most a paced capture catches up after the event loop held it (a blocked window): more
// would hand on a long backlog as one burst.
constexpr double kCatchUpSeconds = 1.0;

constexpr std::size_t kPrefetchAhead = 8;

} // namespace

CaptureFeed::CaptureFeed(
    FeedListener& listener, const std::string& path, double pace, CaptureForm form)
    : Feed(listener)
    , m_pace(pace > 0 && std::isfinite(pace) ? pace : 0)
    , m_what(path == "-" ? std::string("standard input") : "capture \"" + path + "\"")
    , m_decoder(form)
{
    const bool owned = path != "-";
    // Without O_NONBLOCK, opening a FIFO would wait for its writer before the window opens.
    const int fd = owned ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : STDIN_FILENO;
    if (fd < 0)
        throw HostCallFailed("cannot open capture \"" + path + "\": " + std::strerror(errno));
    struct stat info { };
    const bool statted = ::fstat(fd, &info) == 0;
    if (owned && statted && S_ISFIFO(info.st_mode))
        // Until a writer opens it, the FIFO is not readable; its close then ends the capture.
        std::fprintf(stderr, "rwatch: %s is a FIFO: waiting for a writer\n",
            escapeControlsUtf8(m_what).c_str());
    if (statted && S_ISREG(info.st_mode)) {
        m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wakeFd < 0) {
            const int error = errno;
            if (owned)
                ::close(fd);
            throw HostCallFailed("cannot read " + m_what + ": " + std::strerror(error));
        }
        // The worker's thread only signals the descriptor: no Qt object crosses threads.
        m_worker = std::make_unique<CaptureWorker>(
            fd, owned, m_what, form, kQueueLimit, [wakeFd = m_wakeFd] {
                const std::uint64_t one = 1;
                [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
            });
        m_wakeNotifier = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
        connect(m_wakeNotifier.get(), &QSocketNotifier::activated, this, [this] {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(m_wakeFd, &count, sizeof count);
            onWorkerWoke();
        });
    } else {
        // A pipe or terminal may stay silent: the event loop waits for it.
        m_reader = std::make_unique<CaptureReader>(fd, owned, m_what);
        connect(m_reader.get(), &CaptureReader::chunkRead, this, &CaptureFeed::onChunk);
        connect(m_reader.get(), &CaptureReader::ended, this, &CaptureFeed::onInputEnded);
    }

    m_tick.setSingleShot(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &CaptureFeed::onTick);
}

CaptureFeed::~CaptureFeed()
{
    // Stops the worker's thread, also while it waits for room, before its wake-up goes.
    m_worker.reset();
    m_wakeNotifier.reset();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

CaptureCounts CaptureFeed::counts() const
{
    if (m_worker)
        return m_worker->handOver().counts();
    return m_endCounts ? *m_endCounts : m_decoder.counts();
}

QString CaptureFeed::name() const
{
    return QString::fromLocal8Bit(m_what.data(), static_cast<qsizetype>(m_what.size()));
}

QString CaptureFeed::stateText() const
{
    const std::string summary = captureSummary(counts());
    return QString::fromLocal8Bit(summary.data(), static_cast<qsizetype>(summary.size()));
}

void CaptureFeed::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_worker)
        m_worker->start();
    updateReading();
    schedule();
}

void CaptureFeed::stop()
{
    setPaused(true);
    // Nothing more is handed on: the worker need read no further.
    if (m_worker)
        m_worker->handOver().stop();
}

void CaptureFeed::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (!paused)
        restartPace(); // time spent paused earns no burst
    schedule();
}

void CaptureFeed::onChunk(const QByteArray& bytes)
{
    m_decoder.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    updateReading();
    schedule();
}

void CaptureFeed::onInputEnded()
{
    m_decoder.finish();
    m_inputEnded = true;
    if (!m_reader->errorString().isEmpty())
        std::fprintf(stderr, "rwatch: %s\n",
            escapeControlsUtf8(m_reader->errorString().toUtf8().toStdString()).c_str());
    schedule();
}

void CaptureFeed::onWorkerWoke()
{
    // The worker ends its input only after its last batch, so every packet is queued by now.
    if (m_worker && !m_inputEnded && m_worker->handOver().ended()) {
        m_inputEnded = true;
        const std::string error = m_worker->handOver().error();
        if (!error.empty())
            std::fprintf(stderr, "rwatch: %s\n", escapeControlsUtf8(error).c_str());
    }
    schedule();
}

HeardPacket* CaptureFeed::nextPacket()
{
    if (!m_worker)
        return m_decoder.hasPacket() ? &m_decoder.oldestPacket() : nullptr;
    if (m_batch && m_batchAt < m_batch->size) {
        // The worker wrote the packets and their texts on another core: asking for a packet
        // two steps ahead, then for the text of one asked for before, hides most of the wait.
        if (m_batchAt + 2 * kPrefetchAhead < m_batch->size)
            prefetchObject(m_batch->packets[m_batchAt + 2 * kPrefetchAhead]);
        if (m_batchAt + kPrefetchAhead < m_batch->size)
            prefetchText(m_batch->packets[m_batchAt + kPrefetchAhead].tnc2);
        return &m_batch->packets[m_batchAt];
    }
    // A spent batch goes back to the worker with the room of its texts.
    if (m_batch)
        m_worker->handOver().giveBack(std::move(m_batch));
    m_batch = m_worker->handOver().take();
    m_batchAt = 0;
    return m_batch ? &m_batch->packets[0] : nullptr;
}

void CaptureFeed::popPacket()
{
    if (m_worker)
        ++m_batchAt;
    else
        m_decoder.popPacket();
}

bool CaptureFeed::hasPacket() const
{
    if (!m_worker)
        return m_decoder.hasPacket();
    return (m_batch && m_batchAt < m_batch->size) || m_worker->handOver().queuedPackets() != 0;
}

void CaptureFeed::onTick()
{
    if (m_handing)
        return;
    if (!m_paused) {
        std::uint64_t budget = kBatchSize;
        if (m_pace > 0) {
            if (!m_paceClock.isValid())
                restartPace();
            budget = std::min<std::uint64_t>(budget, packetsDue() - m_paced);
        }
        std::uint64_t sent = 0;
        m_handing = true;
        // The listener may pause this feed from inside packetHeard.
        while (sent < budget && !m_paused) {
            HeardPacket* packet = nextPacket();
            if (!packet)
                break;
            ++sent;
            // The listener may swap its spent text into the slot, whose room the next line
            // reuses.
            listener().packetHeard(*this, std::move(*packet));
            popPacket();
        }
        m_handing = false;
        if (m_pace > 0) {
            m_paced += sent;
            // Ran dry (a slow pipe), or held back too long: the pace starts afresh with the
            // next packet instead of making up for the gap in one burst.
            if (!hasPacket() || packetsDue() - m_paced > m_pace * kCatchUpSeconds)
                m_paceClock.invalidate();
        }
        updateReading();
    }
    if (finished() && !m_endReported) {
        m_endReported = true;
        releaseWorker();
        listener().feedEnded(*this);
        return;
    }
    schedule();
}

void CaptureFeed::releaseWorker()
{
    if (!m_worker)
        return;
    // Its thread is done and every packet handed on: its queue, batches and texts go now,
    // before the end's save and the history's last write need room of their own.
    m_endCounts = m_worker->handOver().counts();
    m_batch.reset();
    m_wakeNotifier.reset();
    m_worker.reset();
}

void CaptureFeed::restartPace()
{
    m_paceClock.start();
    m_paced = 0;
}

std::uint64_t CaptureFeed::packetsDue() const
{
    // Packet k is due k / pace seconds after the pace started, the first one at once.
    const double seconds = static_cast<double>(m_paceClock.nsecsElapsed()) / 1e9;
    return static_cast<std::uint64_t>(std::floor(seconds * m_pace)) + 1;
}

int CaptureFeed::msUntilNextPacket() const
{
    if (m_pace <= 0 || !m_paceClock.isValid())
        return 0;
    // Measured from the start of the pace, not from the last tick, so that a late tick makes
    // the next one earlier and lateness never adds up.
    const double dueMs = static_cast<double>(m_paced) * 1000.0 / m_pace;
    const double nowMs = static_cast<double>(m_paceClock.nsecsElapsed()) / 1e6;
    return static_cast<int>(std::clamp(std::ceil(dueMs - nowMs), 0.0, 1000.0));
}

void CaptureFeed::schedule()
{
    if (!m_started || m_tick.isActive() || m_handing)
        return;
    const bool ready = hasPacket();
    if ((!m_paused && ready) || (finished() && !m_endReported))
        m_tick.start(ready ? msUntilNextPacket() : 0);
}

void CaptureFeed::updateReading()
{
    if (m_reader && m_started && !m_inputEnded)
        m_reader->setReading(m_decoder.queuedPackets() < kQueueLimit);
}

} // namespace relaywatch
