#pragma once

#include "CaptureDecoder.h"
#include "HostApplication.h"
#include "MapOptions.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace relaywatch {

class CaptureReader;
class StandinMap;

// How the stand-in host is fed.
struct StandinOptions {
    // TNC2 monitor capture to replay; "-" reads standard input; empty means no feed.
    std::string captureFile;
    // Packets per second; 0 delivers them as fast as the add-on takes them.
    double pace = 0;
    // When the capture ends, raise UIView32IsClosing.
    bool exitAtEnd = false;
    // Call signs whose beacons the host admits (Admit non-zero).
    std::vector<std::string> admit;
};

// Creates the stand-in host: a HostApplication whose beacons come from the capture and whose
// map is a window of its own (drawn on tiles as map says). Needs a running QApplication.
// Throws HostCallFailed when the capture cannot be opened.
std::unique_ptr<HostApplication> createStandinHost(
    const StandinOptions& options, const MapOptions& map = {});

// The stand-in host. Every event comes from the event loop, never from inside a call of the
// add-on: one NotifyBeaconData per packet in capture order, only while BeaconNotify is true
// and events are connected (until then beacons wait; none is dropped), at most kBatchSize per
// event-loop turn. When the capture has ended and every packet was delivered it prints a
// summary to stderr and, with exitAtEnd, raises UIView32IsClosing once.
class StandinHost final : public QObject, public HostApplication {
    Q_OBJECT
public:
    static constexpr int kBatchSize = 256;
    // Reading pauses while this many packets wait, so a held capture costs bounded memory.
    static constexpr std::size_t kQueueLimit = 4096;

    // Opens the capture. Throws HostCallFailed when it cannot be opened.
    explicit StandinHost(const StandinOptions& options, const MapOptions& map = {});
    ~StandinHost() override;

    void ShowMap() override;
    HostMap& Map() override;
    void BeaconNotify(bool enabled) override;
    void connectEvents(HostApplicationEvents* sink) override;

    // The map window behind Map().
    StandinMap& mapWindow() { return *m_map; }
    // What the capture held so far.
    const CaptureCounts& captureCounts() const { return m_decoder.counts(); }
    // Beacons handed to the add-on so far.
    std::uint64_t deliveredBeacons() const { return m_delivered; }
    // True once the input ended and every packet was delivered.
    bool captureFinished() const { return m_inputEnded && !m_decoder.hasPacket(); }

private:
    void onChunk(const QByteArray& bytes);
    void onInputEnded();
    void onTick();
    bool deliverBeacons();
    bool finishCapture();
    void schedule();
    void updateReading();
    bool beaconsFlow() const { return m_notify && m_sink != nullptr; }
    std::int32_t admitFor(const std::string& callsign) const;

    const double m_pace;
    const bool m_exitAtEnd;
    const std::unordered_set<std::string> m_admit;
    std::unique_ptr<StandinMap> m_map;
    std::unique_ptr<CaptureReader> m_reader;
    CaptureDecoder m_decoder;
    HostApplicationEvents* m_sink = nullptr;
    bool m_notify = false;
    bool m_inputEnded = false;
    bool m_summaryPrinted = false;
    bool m_closingRaised = false;
    bool m_delivering = false; // a handler may spin a nested event loop
    std::uint64_t m_delivered = 0;
    QTimer m_tick;
    // Token bucket for a pace: credit in packets, refilled from the clock.
    QElapsedTimer m_paceClock;
    double m_credit = 0;
};

} // namespace relaywatch
