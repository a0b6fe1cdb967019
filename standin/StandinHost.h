#pragma once

#include "feeds/CaptureDecoder.h"
#include "feeds/Feed.h"
#include "feeds/FeedStateReporter.h"
#include "feeds/LiveFeedOptions.h"
#include "feeds/SlotRing.h"
#include "host/HostApplication.h"
#include "map/MapOptions.h"
#include "standin/FeedSettings.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QSettings;

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace relaywatch {

class CaptureFeed;
class StandinHost;
class HeardPositionWriter;
class HeardPositions;
class PositionsHeard;
class HostTrace;
class StandinMap;
class TracingMap;
class FeedsDialog;

// How the stand-in host is fed.
struct StandinOptions {
    // TNC2 monitor capture to replay; "-" reads standard input; empty means no capture.
    std::string captureFile;
    // Packets per second; 0 delivers them as fast as the add-on takes them.
    double pace = 0;
    // When every feed has ended, raise UIView32IsClosing.
    bool exitAtEnd = false;
    // Call signs whose beacons the host admits (Admit non-zero).
    std::vector<std::string> admit;
    // APRS-IS servers and KISS TNCs to hear, all at once.
    LiveFeedOptions live = {};
    // The header form of the capture's packets.
    CaptureForm captureForm = CaptureForm::Auto;
    // The data folder: STNPOS.OUT there is kept up to date with the positions heard. Empty
    // keeps them in memory only.
    std::string dataFolder = {};
    // File that receives one line per host call and event (HostTrace.h); empty for none.
    std::string traceFile = {};
    // Where the map window's tiles come from (none unless set) and whether it remembers its
    // place and view.
    MapOptions map = {};
    // Hear the feeds saved by the Feeds dialog as well (when the command line names none), and
    // follow the dialog's changes at once. Otherwise the dialog's changes are for the next
    // start.
    bool savedFeeds = false;
};

// Creates the stand-in host: a HostApplication whose beacons come from its feeds and whose
// map is a window of its own. Needs a running QApplication. Throws HostCallFailed when the
// capture cannot be opened or the trace file cannot be written.
std::unique_ptr<StandinHost> createStandinHost(const StandinOptions& options);

// The stand-in host. It owns any number of feeds and turns what they hear into beacons.
// Every event comes from the event loop, never from inside a call of the add-on: one
// NotifyBeaconData per packet in the order heard, only while BeaconNotify is true and events
// are connected, at most kBatchSize or kBatchTimeNs' worth per event-loop turn, so the window
// stays responsive while a turn costs little beside the beacons. Until then beacons wait: a feed
// that can wait (a capture) is paused and loses nothing; a live feed's beacons are held in order,
// up to kHeldLimit, the oldest dropped and counted beyond that (said on stderr). When
// every feed has ended and every packet was delivered, it prints each feed's summary to
// stderr and, with exitAtEnd, raises UIView32IsClosing once.
// Every packet heard, held or not, also updates the positions heard (PositionsHeard.h), which
// are kept in STNPOS.OUT of the data folder.
class StandinHost final : public QObject, public HostApplication, public FeedListener {
    Q_OBJECT
public:
    static constexpr int kBatchSize = 4096;
    static constexpr std::int64_t kBatchTimeNs = 5'000'000;
    static constexpr std::size_t kHeldLimit = 10000;

    // Opens the capture and the trace, if given. Throws HostCallFailed when either cannot be
    // opened.
    explicit StandinHost(const StandinOptions& options);
    ~StandinHost() override;

    // Takes a feed built with this host as its listener; it starts from the event loop.
    void addFeed(std::unique_ptr<Feed> feed);
    // Stops feed and forgets it; the beacons it heard are still delivered.
    void removeFeed(Feed& feed);
    // Something the user should know that stays true (a file left alone, a feed that will
    // hear little): a line on standard error, and kept in the host window's status.
    void notice(const QString& text);

    // The settings the host keeps its feeds (and its window) in.
    static std::unique_ptr<QSettings> settings();
    // On a desktop (not offscreen, where nobody would see them), showAtStart().
    void showOnDesktop();
    // Shows the host's window beside the add-on's; with saved feeds and none saved, opens the
    // Feeds dialog, once: on the first start.
    void showAtStart();
    // Opens the Feeds dialog (or raises the one open) and returns it.
    FeedsDialog* openFeedsDialog();
    // Follows the feeds saved now: a feed whose entry is gone, disabled or changed stops, a new
    // or changed one starts, and one left as it was goes on undisturbed.
    void startSavedFeeds();
    // The program is ending: every feed stops hearing, and every beacon heard so far is handed
    // to the add-on now (while beacons flow), so the list the add-on saves at the end holds
    // them all. Called from the event loop, before the add-on unloads.
    void stopFeeds();

    void ShowMap() override;
    HostMap& Map() override;
    void BeaconNotify(bool enabled) override;
    void connectEvents(HostApplicationEvents* sink) override;

    void packetHeard(Feed& feed, HeardPacket&& packet) override;
    void feedStateChanged(Feed& feed) override;
    void feedEnded(Feed& feed) override;

    // The map window behind Map().
    StandinMap& mapWindow() { return *m_map; }
    // What the capture held so far (all zero without a capture).
    CaptureCounts captureCounts() const;
    // Beacons handed to the add-on so far.
    std::uint64_t deliveredBeacons() const { return m_delivered; }
    // Beacons heard and not yet delivered.
    std::size_t waitingBeacons() const { return m_pending.size(); }
    // Beacons of live feeds dropped because kHeldLimit of them were waiting.
    std::uint64_t droppedBeacons() const { return m_dropped; }
    // True once there are feeds, every one has ended and every packet was delivered.
    bool captureFinished() const;
    // The newest position of every name heard.
    const HeardPositions& heardPositions() const;
    // The STNPOS.OUT writer; nullptr without a data folder.
    HeardPositionWriter* positionWriter();
    // Packets of feed the host skipped for reason (a feed's own checks come first).
    std::uint64_t skippedPackets(const Feed& feed, Tnc2LineKind reason) const;

private:
    struct FeedSlot {
        std::unique_ptr<Feed> feed;
        std::size_t pending = 0; // packets of this feed not yet delivered
        bool ended = false;
        bool reported = false; // its summary was printed
        std::array<std::uint64_t, kTnc2LineKinds> skipped {};
        std::string name; // the feed's name, kept as bytes for the positions and messages
        bool removed = false; // goes once its beacons are delivered
    };
    struct Pending {
        HeardPacket packet;
        FeedSlot* slot = nullptr;
        bool live = false; // from a feed that cannot wait
    };

    FeedSlot& slotOf(const Feed& feed) const;
    void skip(FeedSlot& slot, Tnc2LineKind reason);
    void onTick();
    bool deliverBeacons();
    bool finishFeeds();
    void schedule();
    void updatePauses();
    void dropOldestHeld();
    void showStatus();
    void showCaptureProgress();
    void reportDrops();
    bool beaconsFlow() const { return m_notify && m_sink != nullptr; }
    std::int32_t admitFor(const std::string& callsign) const;

    const bool m_exitAtEnd;
    const std::unordered_set<std::string> m_admit;
    std::unique_ptr<StandinMap> m_map;
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> m_traceFile;
    std::unique_ptr<HostTrace> m_trace;
    std::unique_ptr<TracingMap> m_tracingMap; // after m_map: it goes first
    std::unique_ptr<PositionsHeard> m_positionsHeard;
    std::vector<std::unique_ptr<FeedSlot>> m_feeds;
    CaptureFeed* m_capture = nullptr;
    SlotRing<Pending> m_pending; // slots reused: a steady feed costs no allocation here
    HostApplicationEvents* m_sink = nullptr;
    bool m_notify = false;
    bool m_closingRaised = false;
    bool m_stopped = false; // stopFeeds() was called
    bool m_delivering = false; // a handler may spin a nested event loop
    // The texts of the beacon being delivered; deliveries never nest (m_delivering).
    std::string m_beaconCallsign;
    std::string m_beaconHeader;
    std::uint64_t m_delivered = 0;
    std::size_t m_liveWaiting = 0; // live entries of m_pending
    std::uint64_t m_dropped = 0;
    std::uint64_t m_droppedReported = 0;
    QTimer m_tick;
    FeedStateReporter m_reporter;
    QString m_feedStates; // the reporter's latest line
    QStringList m_notices; // the host's own words for the status bar, e.g. a file left alone
    QString m_captureProgress;
    QTimer m_progress;
    const bool m_savedFeeds;
    // The feeds started from the settings, each with the entry it was built from.
    std::vector<std::pair<FeedEntry, Feed*>> m_fromSettings;
    QPointer<FeedsDialog> m_dialog;
};

} // namespace relaywatch
