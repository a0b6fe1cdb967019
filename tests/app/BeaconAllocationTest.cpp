// The window on a busy feed: a beacon of a known station over known relays, from the host's
// station object to the table, allocates nothing.
#include "tests/app/FormHarness.h"

#include <QCheckBox>

#include <cstdlib>
#include <new>

using namespace relaywatch;

namespace {

// Allocations made by this thread while counting is on; Qt's own threads do not count.
thread_local bool t_counting = false;
thread_local long t_allocations = 0;

// A station object that only lends its texts, as a host binding does.
class PlainStation : public HostStation {
public:
    PlainStation(std::string callsign, std::string header, std::int32_t admit)
        : m_callsign(std::move(callsign))
        , m_header(std::move(header))
        , m_admit(admit)
    {
    }
    const std::string& Callsign() const override { return m_callsign; }
    const std::string& Header() const override { return m_header; }
    std::int32_t Admit() const override { return m_admit; }

private:
    std::string m_callsign;
    std::string m_header;
    std::int32_t m_admit;
};

} // namespace

void* operator new(std::size_t size)
{
    if (t_counting)
        ++t_allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

class BeaconAllocationTest : public QObject {
    Q_OBJECT

private slots:
    void knownStationsCostNoAllocation_data()
    {
        QTest::addColumn<bool>("logging");
        QTest::newRow("log off") << false;
        // Logging writes only for new stations and excluded beacons.
        QTest::newRow("log on") << true;
    }

    void knownStationsCostNoAllocation()
    {
        QFETCH(bool, logging);
        FormHarness h;
        QVERIFY(h.start());
        h.child<QCheckBox>("Check1")->setChecked(logging);
        // The window's core, as the host raises its events.
        HostApplicationEvents& events = *h.host->applicationEvents;

        std::vector<PlainStation> stations;
        for (int i = 0; i < 300; ++i) {
            const std::string call = "N0CALL-" + std::to_string(i);
            stations.emplace_back(call,
                call + ">APRS,DIGI" + std::to_string(i % 7) + "*,WIDE2-1,qAR,IGATE"
                    + std::to_string(i % 5) + ":",
                i % 3 == 0 ? -1 : 0);
        }
        for (auto& station : stations)
            events.NotifyBeaconData(station);
        const QString status = h.caption("status");
        const std::string relays = h.form->stations().slot(7).relays;

        t_allocations = 0;
        t_counting = true;
        for (int round = 0; round < 10; ++round)
            for (auto& station : stations)
                events.NotifyBeaconData(station);
        t_counting = false;

        QCOMPARE(t_allocations, 0L);
        QCOMPARE(h.form->stations().usedCount(), 300);
        QCOMPARE(h.form->stations().slot(7).relays, relays);
        QCOMPARE(h.caption("status"), status);
    }
};

QTEST_MAIN(BeaconAllocationTest)
#include "BeaconAllocationTest.moc"
