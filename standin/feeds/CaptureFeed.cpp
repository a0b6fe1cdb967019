#include "CaptureFeed.h"

#include "CaptureReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace relaywatch {

namespace {

// The most a paced capture catches up after the event loop held it (a blocked window): more
// would hand on a long backlog as one burst.
constexpr double kCatchUpSeconds = 1.0;

} // namespace

CaptureFeed::CaptureFeed(
    FeedListener& listener, const std::string& path, double pace, CaptureForm form)
    : Feed(listener)
    , m_pace(pace > 0 && std::isfinite(pace) ? pace : 0)
    , m_what(path == "-" ? std::string("standard input") : "capture \"" + path + "\"")
    , m_decoder(form)
{
    if (path == "-")
        m_reader = std::make_unique<CaptureReader>(STDIN_FILENO, false, "standard input");
    else
        m_reader = CaptureReader::openFile(path);

    m_tick.setSingleShot(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &CaptureFeed::onTick);
    connect(m_reader.get(), &CaptureReader::chunkRead, this, &CaptureFeed::onChunk);
    connect(m_reader.get(), &CaptureReader::ended, this, &CaptureFeed::onInputEnded);
}

CaptureFeed::~CaptureFeed() = default;

QString CaptureFeed::name() const
{
    return QString::fromLocal8Bit(m_what.data(), static_cast<qsizetype>(m_what.size()));
}

QString CaptureFeed::stateText() const
{
    const std::string summary = m_decoder.summary();
    return QString::fromLocal8Bit(summary.data(), static_cast<qsizetype>(summary.size()));
}

void CaptureFeed::start()
{
    if (m_started)
        return;
    m_started = true;
    updateReading();
    schedule();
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
        std::fprintf(stderr, "rwatch: %s\n", qPrintable(m_reader->errorString()));
    schedule();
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
        while (sent < budget && !m_paused && m_decoder.hasPacket()) {
            ++sent;
            // The listener may swap its spent text into the slot, whose room the next line
            // reuses.
            listener().packetHeard(*this, std::move(m_decoder.oldestPacket()));
            m_decoder.popPacket();
        }
        m_handing = false;
        if (m_pace > 0) {
            m_paced += sent;
            // Ran dry (a slow pipe), or held back too long: the pace starts afresh with the
            // next packet instead of making up for the gap in one burst.
            if (!m_decoder.hasPacket() || packetsDue() - m_paced > m_pace * kCatchUpSeconds)
                m_paceClock.invalidate();
        }
        updateReading();
    }
    if (finished() && !m_endReported) {
        m_endReported = true;
        listener().feedEnded(*this);
        return;
    }
    schedule();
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
    if ((!m_paused && m_decoder.hasPacket()) || (finished() && !m_endReported))
        m_tick.start(m_decoder.hasPacket() ? msUntilNextPacket() : 0);
}

void CaptureFeed::updateReading()
{
    if (m_started && !m_inputEnded)
        m_reader->setReading(m_decoder.queuedPackets() < kQueueLimit);
}

} // namespace relaywatch
