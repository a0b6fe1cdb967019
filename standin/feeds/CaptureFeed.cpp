#include "CaptureFeed.h"

#include "CaptureReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace relaywatch {

namespace {

// Milliseconds between hand-overs at a pace: one packet per tick up to 1000 a second.
int tickInterval(double pace)
{
    if (pace <= 0)
        return 0;
    return static_cast<int>(std::clamp(std::lround(1000.0 / pace), 1L, 100L));
}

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
    if (!paused) {
        // Time spent paused earns no burst.
        m_credit = 1;
        m_paceClock.start();
    }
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
            const double capacity
                = std::clamp(m_pace * tickInterval(m_pace) / 1000.0, 1.0, double(kBatchSize));
            if (!m_paceClock.isValid())
                m_paceClock.start();
            m_credit = std::min(capacity, m_credit + m_pace * m_paceClock.restart() / 1000.0);
            budget = static_cast<std::uint64_t>(m_credit);
        }
        std::uint64_t sent = 0;
        m_handing = true;
        // The listener may pause this feed from inside packetHeard.
        while (sent < budget && !m_paused && m_decoder.hasPacket()) {
            ++sent;
            listener().packetHeard(*this, m_decoder.takePacket());
        }
        m_handing = false;
        if (m_pace > 0)
            m_credit -= static_cast<double>(sent);
        updateReading();
    }
    if (finished() && !m_endReported) {
        m_endReported = true;
        listener().feedEnded(*this);
        return;
    }
    schedule();
}

void CaptureFeed::schedule()
{
    if (!m_started || m_tick.isActive() || m_handing)
        return;
    if ((!m_paused && m_decoder.hasPacket()) || (finished() && !m_endReported))
        m_tick.start(m_decoder.hasPacket() ? tickInterval(m_pace) : 0);
}

void CaptureFeed::updateReading()
{
    if (m_started && !m_inputEnded)
        m_reader->setReading(m_decoder.queuedPackets() < kQueueLimit);
}

} // namespace relaywatch
