#include "StandinHost.h"

#include "CaptureReader.h"
#include "StandinMap.h"
#include "StandinStation.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace relaywatch {

namespace {

    // Milliseconds between deliveries at a pace: one packet per tick up to 1000 a second.
    int tickInterval(double pace)
    {
        if (pace <= 0)
            return 0;
        return static_cast<int>(std::clamp(std::lround(1000.0 / pace), 1L, 100L));
    }

} // namespace

std::unique_ptr<HostApplication> createStandinHost(
    const StandinOptions& options, const MapOptions& map)
{
    return std::make_unique<StandinHost>(options, map);
}

StandinHost::StandinHost(const StandinOptions& options, const MapOptions& map)
    : m_pace(options.pace > 0 && std::isfinite(options.pace) ? options.pace : 0)
    , m_exitAtEnd(options.exitAtEnd)
    , m_admit(options.admit.begin(), options.admit.end())
    , m_map(std::make_unique<StandinMap>(map))
{
    if (options.captureFile == "-")
        m_reader = std::make_unique<CaptureReader>(STDIN_FILENO, false, "standard input");
    else if (!options.captureFile.empty())
        m_reader = CaptureReader::openFile(options.captureFile);

    m_tick.setSingleShot(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &StandinHost::onTick);
    if (m_reader) {
        connect(m_reader.get(), &CaptureReader::chunkRead, this, &StandinHost::onChunk);
        connect(m_reader.get(), &CaptureReader::ended, this, &StandinHost::onInputEnded);
        m_reader->setReading(true);
    }
}

StandinHost::~StandinHost() = default;

void StandinHost::ShowMap()
{
    m_map->showMap();
}

HostMap& StandinHost::Map()
{
    return *m_map;
}

void StandinHost::BeaconNotify(bool enabled)
{
    if (enabled && !m_notify) {
        // Time spent switched off earns no burst.
        m_credit = 1;
        m_paceClock.start();
    }
    m_notify = enabled;
    schedule();
}

void StandinHost::connectEvents(HostApplicationEvents* sink)
{
    m_sink = sink;
    if (!sink)
        m_tick.stop();
    schedule();
}

void StandinHost::onChunk(const QByteArray& bytes)
{
    m_decoder.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    updateReading();
    schedule();
}

void StandinHost::onInputEnded()
{
    m_decoder.finish();
    m_inputEnded = true;
    if (!m_reader->errorString().isEmpty())
        std::fprintf(stderr, "rwatch: %s\n", qPrintable(m_reader->errorString()));
    schedule();
}

void StandinHost::onTick()
{
    if (m_delivering)
        return; // the outer delivery schedules again when it is done
    if (!deliverBeacons())
        return;
    if (!finishCapture())
        return;
    schedule();
}

// Returns false when the add-on destroyed the host from inside a handler.
bool StandinHost::deliverBeacons()
{
    if (!beaconsFlow())
        return true;
    std::uint64_t budget = kBatchSize;
    if (m_pace > 0) {
        const double capacity
            = std::clamp(m_pace * tickInterval(m_pace) / 1000.0, 1.0, double(kBatchSize));
        m_credit = std::min(capacity, m_credit + m_pace * m_paceClock.restart() / 1000.0);
        budget = static_cast<std::uint64_t>(m_credit);
    }

    QPointer<StandinHost> alive(this);
    m_delivering = true;
    std::uint64_t sent = 0;
    while (sent < budget && m_decoder.hasPacket() && beaconsFlow()) {
        const CapturedPacket packet = m_decoder.takePacket();
        StandinStation station(packet, admitFor(packet.callsign));
        ++m_delivered;
        ++sent;
        m_sink->NotifyBeaconData(station);
        if (!alive)
            return false;
    }
    m_delivering = false;
    if (m_pace > 0)
        m_credit -= static_cast<double>(sent);
    updateReading();
    return true;
}

// Returns false when the add-on destroyed the host from inside a handler.
bool StandinHost::finishCapture()
{
    if (!captureFinished())
        return true;
    if (!m_summaryPrinted) {
        m_summaryPrinted = true;
        std::fprintf(stderr, "rwatch: capture ended: %s\n", m_decoder.summary().c_str());
    }
    if (m_exitAtEnd && m_sink && !m_closingRaised) {
        m_closingRaised = true;
        QPointer<StandinHost> alive(this);
        m_sink->UIView32IsClosing();
        return !alive.isNull();
    }
    return true;
}

void StandinHost::schedule()
{
    if (m_tick.isActive() || m_delivering)
        return;
    const bool beaconsWait = beaconsFlow() && m_decoder.hasPacket();
    const bool endWaits
        = captureFinished() && (!m_summaryPrinted || (m_exitAtEnd && m_sink && !m_closingRaised));
    if (beaconsWait)
        m_tick.start(tickInterval(m_pace));
    else if (endWaits)
        m_tick.start(0);
}

void StandinHost::updateReading()
{
    if (m_reader && !m_inputEnded)
        m_reader->setReading(m_decoder.queuedPackets() < kQueueLimit);
}

std::int32_t StandinHost::admitFor(const std::string& callsign) const
{
    return m_admit.count(callsign) != 0 ? -1 : 0;
}

} // namespace relaywatch
