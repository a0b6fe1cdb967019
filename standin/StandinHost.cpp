#include "standin/StandinHost.h"

#include "feeds/CaptureFeed.h"
#include "host/HostErrors.h"
#include "map/StandinMap.h"
#include "standin/FeedSettings.h"
#include "standin/FeedsDialog.h"
#include "standin/HostHeader.h"
#include "standin/HostTrace.h"
#include "standin/LiveFeeds.h"
#include "standin/StandinStation.h"
#include "standin/TracingMap.h"
#include "standin/positions/PositionsHeard.h"
#include "text/ControlEscape.h"
#include "text/Prefetch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace relaywatch {

namespace {

// The most room a delivered beacon's text keeps for the next one.
constexpr std::size_t kKeptTextRoom = 512;

// How many beacons ahead delivery asks for the text it will copy: a feed on another thread
// wrote it, and a capture's batch has long left the cache by then.
constexpr std::size_t kPrefetchAhead = 8;

// How often a capture's progress is shown while it runs.
constexpr int kProgressMs = 500;

} // namespace

std::unique_ptr<StandinHost> createStandinHost(const StandinOptions& options)
{
    auto host = std::make_unique<StandinHost>(options);
    addLiveFeeds(*host, options.live);
    if (options.savedFeeds)
        host->startSavedFeeds();
    return host;
}

StandinHost::StandinHost(const StandinOptions& options)
    : m_exitAtEnd(options.exitAtEnd)
    , m_admit(options.admit.begin(), options.admit.end())
    , m_map(std::make_unique<StandinMap>(options.map))
    , m_reporter(stderr,
          [this](const QString& text) {
              m_feedStates = text;
              showStatus();
          })
    , m_savedFeeds(options.savedFeeds)
{
    QMenu* menu = m_map->menuBar()->addMenu(QStringLiteral("&Settings"));
    QAction* feeds
        = menu->addAction(QStringLiteral("&Feeds..."), this, [this] { openFeedsDialog(); });
    feeds->setObjectName(QStringLiteral("feedsAction"));
    m_progress.setInterval(kProgressMs);
    connect(&m_progress, &QTimer::timeout, this, &StandinHost::showCaptureProgress);
    if (!options.traceFile.empty()) {
        m_traceFile.reset(std::fopen(options.traceFile.c_str(), "wb"));
        if (!m_traceFile)
            throw HostCallFailed("cannot write the host trace \"" + options.traceFile
                + "\": " + std::strerror(errno));
        m_trace = std::make_unique<HostTrace>(m_traceFile.get());
        m_tracingMap = std::make_unique<TracingMap>(*m_map, *m_trace);
    }
    m_tick.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, &StandinHost::onTick);
    m_positionsHeard
        = std::make_unique<PositionsHeard>(QString::fromLocal8Bit(options.dataFolder.data(),
                                               static_cast<qsizetype>(options.dataFolder.size())),
            [this](const QString& text) { notice(text); });
    if (!options.captureFile.empty()) {
        auto capture = std::make_unique<CaptureFeed>(
            *this, options.captureFile, options.pace, options.captureForm);
        m_capture = capture.get();
        addFeed(std::move(capture));
        m_progress.start();
    }
    showStatus();
}

StandinHost::~StandinHost()
{
    // The last write of the positions, while everything its messages reach is still here.
    m_positionsHeard.reset();
    // The last word of every feed, for a user reading the terminal after the end.
    m_reporter.flush();
    m_tracingMap.reset();
    m_trace.reset();
    m_traceFile.reset();
}

void StandinHost::addFeed(std::unique_ptr<Feed> feed)
{
    auto slot = std::make_unique<FeedSlot>();
    slot->feed = std::move(feed);
    slot->name = slot->feed->name().toLocal8Bit().toStdString();
    Feed* started = slot->feed.get();
    if (started->canWait())
        started->setPaused(!beaconsFlow());
    m_feeds.push_back(std::move(slot));
    QMetaObject::invokeMethod(
        started, [started] { started->start(); }, Qt::QueuedConnection);
    showStatus();
}

void StandinHost::removeFeed(Feed& feed)
{
    FeedSlot& slot = slotOf(feed);
    feed.stop();
    m_reporter.forget(feed);
    // Its words leave the status with it.
    const QString prefix = feed.name() + QStringLiteral(": ");
    m_notices.erase(std::remove_if(m_notices.begin(), m_notices.end(),
                        [&prefix](const QString& text) { return text.startsWith(prefix); }),
        m_notices.end());
    slot.ended = true;
    slot.reported = true;
    slot.removed = true;
    m_fromSettings.erase(std::remove_if(m_fromSettings.begin(), m_fromSettings.end(),
                             [&feed](const auto& started) { return started.second == &feed; }),
        m_fromSettings.end());
    if (slot.pending == 0) {
        slot.feed.release()->deleteLater();
        m_feeds.erase(std::find_if(m_feeds.begin(), m_feeds.end(),
            [&slot](const auto& held) { return held.get() == &slot; }));
    }
    showStatus();
}

std::unique_ptr<QSettings> StandinHost::settings()
{
    return std::make_unique<QSettings>(QString::fromLatin1(StandinMap::kSettingsOrganisation),
        QString::fromLatin1(StandinMap::kSettingsApplication));
}

void StandinHost::showOnDesktop()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    showAtStart();
}

void StandinHost::showAtStart()
{
    m_map->showBeside();
    if (!m_savedFeeds)
        return;
    const std::unique_ptr<QSettings> stored = settings();
    if (!loadFeedEntries(*stored).isEmpty() || feedsOffered(*stored))
        return;
    setFeedsOffered(*stored);
    FeedsDialog* dialog = openFeedsDialog();
    dialog->setNote(QStringLiteral(
        "Relaywatch hears nothing yet. Add the feeds it should listen to: they are saved and "
        "used at every start that names no feed on the command line."));
}

FeedsDialog* StandinHost::openFeedsDialog()
{
    if (!m_dialog) {
        m_dialog = new FeedsDialog(&StandinHost::settings, m_map.get());
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        if (!m_savedFeeds)
            m_dialog->setNote(QStringLiteral("This run hears the feeds of the command line; the "
                                             "feeds set up here are used at the next start "
                                             "that names none."));
        connect(m_dialog, &QDialog::accepted, this, [this] {
            if (m_savedFeeds)
                startSavedFeeds();
        });
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
    return m_dialog;
}

void StandinHost::startSavedFeeds()
{
    const QList<FeedEntry> saved = loadFeedEntries(*settings());
    const auto kept
        = [&saved](const FeedEntry& entry) { return entry.enabled && saved.contains(entry); };
    for (const auto& [entry, feed] : std::vector(m_fromSettings)) {
        if (!kept(entry))
            removeFeed(*feed);
    }
    for (const FeedEntry& entry : saved) {
        const bool running = std::any_of(m_fromSettings.begin(), m_fromSettings.end(),
            [&entry](const auto& started) { return started.first == entry; });
        if (!entry.enabled || running)
            continue;
        LiveFeedOptions live;
        // A saved feed that no longer passes (its passcode file gone) is named, not started.
        if (const QString problem = addFeedEntry(entry, live); !problem.isEmpty()) {
            notice(
                QStringLiteral("saved feed %1 not started: %2").arg(feedEntryText(entry), problem));
            continue;
        }
        const std::size_t before = m_feeds.size();
        addLiveFeeds(*this, live);
        for (std::size_t i = before; i < m_feeds.size(); ++i)
            m_fromSettings.emplace_back(entry, m_feeds[i]->feed.get());
    }
}

void StandinHost::ShowMap()
{
    if (m_trace)
        m_trace->call("ShowMap");
    m_map->showMap();
}

HostMap& StandinHost::Map()
{
    if (m_trace) {
        m_trace->call("Map");
        return *m_tracingMap;
    }
    return *m_map;
}

void StandinHost::BeaconNotify(bool enabled)
{
    if (m_trace)
        m_trace->begin("BeaconNotify").truth(enabled).end();
    m_notify = enabled;
    updatePauses();
    schedule();
}

void StandinHost::connectEvents(HostApplicationEvents* sink)
{
    m_sink = sink;
    if (!sink)
        m_tick.stop();
    updatePauses();
    schedule();
}

void StandinHost::packetHeard(Feed& feed, HeardPacket&& packet)
{
    FeedSlot& slot = slotOf(feed);
    // A packet from a capture comes checked; a live feed's is checked here.
    const Tnc2Split split = packet.colon != 0
        ? Tnc2Split { Tnc2LineKind::Packet, packet.mark, packet.colon }
        : splitTnc2Line(packet.tnc2);
    if (split.kind != Tnc2LineKind::Packet) {
        skip(slot, split.kind);
        return;
    }
    ++slot.pending;
    m_positionsHeard->note(slot.name, packet, split.mark, split.colon);
    const bool live = !feed.canWait();
    Pending& waiting = m_pending.pushBack();
    // The feed gets the slot's spent text back for its next packet.
    waiting.packet.tnc2.swap(packet.tnc2);
    waiting.packet.path = packet.path;
    waiting.packet.port = packet.port;
    waiting.packet.mark = split.mark;
    waiting.packet.colon = split.colon;
    waiting.slot = &slot;
    waiting.live = live;
    if (live && ++m_liveWaiting > kHeldLimit)
        dropOldestHeld();
    // Only a full batch waiting can pause a feed here; anything else leaves the pauses as
    // they are.
    if (m_pending.size() >= std::size_t(kBatchSize))
        updatePauses();
    schedule();
}

const HeardPositions& StandinHost::heardPositions() const
{
    return m_positionsHeard->positions();
}

HeardPositionWriter* StandinHost::positionWriter()
{
    return m_positionsHeard->writer();
}

void StandinHost::notice(const QString& text)
{
    std::fprintf(stderr, "rwatch: %s\n", escapeControlsUtf8(text.toUtf8().toStdString()).c_str());
    // Kept on the status bar beside the feeds: each says something that stays true.
    if (!m_notices.contains(text))
        m_notices.push_back(text);
    showStatus();
}

void StandinHost::showStatus()
{
    QStringList parts;
    if (!m_feedStates.isEmpty())
        parts.append(m_feedStates);
    if (!m_captureProgress.isEmpty())
        parts.append(m_captureProgress);
    parts.append(m_notices);
    if (m_feeds.empty())
        parts.prepend(QStringLiteral(
            "No feed: Settings > Feeds... sets up an APRS-IS server or a TNC to listen to."));
    m_map->showFeedStates(parts.join(QLatin1Char('\n')));
}

void StandinHost::showCaptureProgress()
{
    QString text;
    if (m_capture && !slotOf(*m_capture).reported)
        text = QStringLiteral("%1: reading: %2, %3 delivered")
                   .arg(m_capture->name(), m_capture->stateText())
                   .arg(m_delivered);
    else
        m_progress.stop();
    if (text == m_captureProgress)
        return;
    m_captureProgress = text;
    showStatus();
}

void StandinHost::feedStateChanged(Feed& feed)
{
    m_reporter.stateChanged(feed);
}

void StandinHost::feedEnded(Feed& feed)
{
    slotOf(feed).ended = true;
    schedule();
}

CaptureCounts StandinHost::captureCounts() const
{
    return m_capture ? m_capture->counts() : CaptureCounts {};
}

bool StandinHost::captureFinished() const
{
    if (m_feeds.empty() || !m_pending.empty())
        return false;
    return std::all_of(
        m_feeds.begin(), m_feeds.end(), [](const auto& slot) { return slot->ended; });
}

std::uint64_t StandinHost::skippedPackets(const Feed& feed, Tnc2LineKind reason) const
{
    return slotOf(feed).skipped[static_cast<std::size_t>(reason)];
}

void StandinHost::skip(FeedSlot& slot, Tnc2LineKind reason)
{
    // One word per feed and reason; the rest is counted.
    if (slot.skipped[static_cast<std::size_t>(reason)]++ == 0)
        std::fprintf(stderr, "rwatch: %s: skipped a packet: %s (further ones are counted)\n",
            escapeControlsUtf8(slot.name).c_str(), tnc2LineKindName(reason));
}

StandinHost::FeedSlot& StandinHost::slotOf(const Feed& feed) const
{
    for (auto& slot : m_feeds) {
        if (slot->feed.get() == &feed)
            return *slot;
    }
    // A feed reports only to the host that owns it.
    std::abort();
}

void StandinHost::onTick()
{
    if (m_delivering)
        return; // the outer delivery schedules again when it is done
    if (!deliverBeacons())
        return;
    if (!finishFeeds())
        return;
    schedule();
}

// Returns false when the add-on destroyed the host from inside a handler.
bool StandinHost::deliverBeacons()
{
    if (!beaconsFlow())
        return true;
    QPointer<StandinHost> alive(this);
    m_delivering = true;
    int sent = 0;
    QElapsedTimer clock;
    clock.start();
    while (sent < kBatchSize && !m_pending.empty() && beaconsFlow()) {
        // The clock is read now and then: reading it costs about as much as a beacon.
        if (sent % 64 == 63 && clock.nsecsElapsed() >= kBatchTimeNs)
            break;
        // Two steps ahead: the slot whose text is asked for next, so that reading where that
        // text is finds the slot in the cache; then the text of a slot asked for before.
        if (m_pending.size() > 2 * kPrefetchAhead)
            prefetchObject(m_pending[2 * kPrefetchAhead]);
        if (m_pending.size() > kPrefetchAhead)
            prefetchText(m_pending[kPrefetchAhead].packet.tnc2);
        Pending& beacon = m_pending.front();
        --beacon.slot->pending;
        if (beacon.live)
            --m_liveWaiting;
        HeardPacket& packet = beacon.packet;
        // Written over the texts of the beacon before, so their room is reused. The header is
        // the packet's own text cut to it: the slot takes the room of the header before.
        std::string& callsign = m_beaconCallsign;
        std::string& header = m_beaconHeader;
        callsign.assign(packet.tnc2, 0, packet.mark);
        header.swap(packet.tnc2);
        makeHostHeader(
            header, { Tnc2LineKind::Packet, packet.mark, packet.colon }, packet.path, packet.port);
        // A rare long line gives its room back rather than keep it in the ring for good.
        if (packet.tnc2.capacity() > kKeptTextRoom)
            std::string().swap(packet.tnc2);
        // Gone before the handler runs: a nested event loop in it may queue more.
        m_pending.popFront();
        StandinStation station(callsign, header, admitFor(callsign));
        ++m_delivered;
        ++sent;
        if (m_trace)
            m_trace->begin("NotifyBeaconData")
                .namedText("Callsign", callsign)
                .namedText("Header", header)
                .namedInteger("Admit", station.Admit())
                .end();
        m_sink->NotifyBeaconData(station);
        if (!alive)
            return false;
    }
    m_delivering = false;
    reportDrops();
    updatePauses();
    return true;
}

void StandinHost::dropOldestHeld()
{
    // Paused feeds keep at most a batch ahead of the live ones, so this is found near the front.
    std::size_t oldest = 0;
    while (!m_pending[oldest].live)
        ++oldest;
    --m_pending[oldest].slot->pending;
    m_pending.erase(oldest);
    --m_liveWaiting;
    if (m_dropped++ == m_droppedReported)
        std::fprintf(stderr,
            "rwatch: %zu beacons are waiting for the add-on; the oldest are dropped from now "
            "on\n",
            kHeldLimit);
}

void StandinHost::reportDrops()
{
    if (m_dropped == m_droppedReported || !m_pending.empty())
        return;
    std::fprintf(stderr, "rwatch: %llu beacons were dropped while the add-on did not take them\n",
        static_cast<unsigned long long>(m_dropped - m_droppedReported));
    m_droppedReported = m_dropped;
}

// Returns false when the add-on destroyed the host from inside a handler.
bool StandinHost::finishFeeds()
{
    for (auto& slot : m_feeds) {
        if (slot->ended && slot->pending == 0 && !slot->reported) {
            slot->reported = true;
            if (slot->feed.get() == m_capture) {
                m_progress.stop();
                m_captureProgress.clear();
            }
            // Also on the status bar: a user at the window sees what the capture held.
            notice(QStringLiteral("%1 ended: %2").arg(slot->feed->name(), slot->feed->stateText()));
        }
    }
    // A removed feed goes once every beacon it heard was delivered.
    for (auto slot = m_feeds.begin(); slot != m_feeds.end();) {
        if ((*slot)->removed && (*slot)->pending == 0) {
            (*slot)->feed.release()->deleteLater();
            slot = m_feeds.erase(slot);
        } else {
            ++slot;
        }
    }
    if (captureFinished() && m_exitAtEnd && m_sink && !m_closingRaised) {
        m_closingRaised = true;
        QPointer<StandinHost> alive(this);
        if (m_trace)
            m_trace->call("UIView32IsClosing");
        m_sink->UIView32IsClosing();
        return !alive.isNull();
    }
    return true;
}

void StandinHost::schedule()
{
    if (m_tick.isActive() || m_delivering)
        return;
    const bool beaconsWait = beaconsFlow() && !m_pending.empty();
    bool endWaits = captureFinished() && m_exitAtEnd && m_sink && !m_closingRaised;
    for (const auto& slot : m_feeds)
        endWaits = endWaits || (slot->ended && slot->pending == 0 && !slot->reported);
    if (beaconsWait || endWaits)
        m_tick.start(0);
}

void StandinHost::stopFeeds()
{
    m_stopped = true;
    for (auto& slot : m_feeds)
        slot->feed->stop();
    if (m_delivering)
        return; // inside a handler: the delivery around it goes on
    while (!m_pending.empty() && beaconsFlow()) {
        if (!deliverBeacons())
            return;
    }
}

void StandinHost::updatePauses()
{
    if (m_stopped)
        return;
    // A waiting feed hands on a batch at a time, and nothing while beacons cannot flow.
    const bool pause = !beaconsFlow() || m_pending.size() >= std::size_t(kBatchSize);
    for (auto& slot : m_feeds) {
        if (slot->feed->canWait())
            slot->feed->setPaused(pause);
    }
}

std::int32_t StandinHost::admitFor(const std::string& callsign) const
{
    return !m_admit.empty() && m_admit.count(callsign) != 0 ? -1 : 0;
}

} // namespace relaywatch
