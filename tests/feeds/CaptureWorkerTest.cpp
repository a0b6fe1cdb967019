// The capture's worker thread against the capture decoder run on the whole input at once: the
// same packets in the same order with the same counts, whatever the batch and chunk boundaries,
// bounded while nobody takes them, stopped promptly, and a read error told as such.
#include "feeds/CaptureWorker.h"

#include "aprs/AprsPosition.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace relaywatch;

namespace {

const std::string kCapture = RELAYWATCH_TEST_DATA "/standin/capture.tnc2";
constexpr auto kPatience = std::chrono::seconds(30);

// A file that lives as long as the test.
class TempFile {
public:
    explicit TempFile(const std::string& bytes)
    {
        char name[] = "/tmp/relaywatch-capture-XXXXXX";
        const int fd = ::mkstemp(name);
        EXPECT_GE(fd, 0);
        m_path = name;
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    ~TempFile() { ::unlink(m_path.c_str()); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

std::string readWhole(const std::string& path)
{
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, count);
        std::fclose(file);
    }
    return bytes;
}

// The GUI thread's side, played by the test: wakes are counted under a lock.
class Taker {
public:
    std::function<void()> wake()
    {
        return [this] {
            {
                std::lock_guard lock(m_mutex);
                ++m_wakes;
            }
            m_woken.notify_all();
        };
    }

    // Takes every packet until the input ended; false when that took too long.
    // A packet's position is copied to positions (the batch it points into is reused).
    bool takeAll(CaptureWorker& worker, std::vector<HeardPacket>& packets,
        std::vector<AprsPosition>& positions)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        CaptureHandOver& handOver = worker.handOver();
        for (;;) {
            // Read before taking, so that a wake after the last take is not missed.
            std::uint64_t seen;
            {
                std::lock_guard lock(m_mutex);
                seen = m_wakes;
            }
            const bool ended = handOver.ended();
            while (std::unique_ptr<CaptureBatch> batch = handOver.take()) {
                EXPECT_GT(batch->size, 0u);
                for (std::size_t i = 0; i < batch->size; ++i) {
                    packets.push_back(batch->packets[i]);
                    const AprsPosition* position = packets.back().position;
                    EXPECT_EQ(position != nullptr,
                        packets.back().positionState == HeardPacket::PositionState::Found);
                    positions.push_back(position ? *position : AprsPosition {});
                    packets.back().position = nullptr;
                }
                handOver.giveBack(std::move(batch));
            }
            // Ended is said only after the last batch: nothing can follow it.
            if (ended)
                return handOver.queuedPackets() == 0;
            std::unique_lock lock(m_mutex);
            if (!m_woken.wait_until(lock, deadline, [&] { return m_wakes != seen; }))
                return false;
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    std::uint64_t m_wakes = 0;
};

struct Expected {
    std::vector<HeardPacket> packets;
    CaptureCounts counts;
};

Expected decodeAtOnce(const std::string& bytes, CaptureForm form)
{
    CaptureDecoder decoder(form);
    decoder.feed(bytes);
    decoder.finish();
    Expected expected;
    while (decoder.hasPacket())
        expected.packets.push_back(decoder.takePacket());
    expected.counts = decoder.counts();
    return expected;
}

void expectSameCounts(const CaptureCounts& got, const CaptureCounts& want)
{
    EXPECT_EQ(captureSummary(got), captureSummary(want));
    EXPECT_EQ(got.packets, want.packets);
    EXPECT_EQ(got.prefixed, want.prefixed);
}

void expectSamePackets(const std::vector<HeardPacket>& got,
    const std::vector<AprsPosition>& gotPositions, const std::vector<HeardPacket>& want)
{
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(gotPositions.size(), want.size());
    AprsPosition position;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(want[i].tnc2);
        ASSERT_EQ(got[i].tnc2, want[i].tnc2);
        EXPECT_EQ(got[i].path, want[i].path);
        EXPECT_EQ(got[i].mark, want[i].mark);
        EXPECT_EQ(got[i].colon, want[i].colon);
        // The position was decoded on the worker, as the host would have decoded it.
        const bool found = decodeAprsPosition(want[i].tnc2, position);
        ASSERT_EQ(got[i].positionState,
            found ? HeardPacket::PositionState::Found : HeardPacket::PositionState::None);
        if (found) {
            EXPECT_EQ(gotPositions[i].name, position.name);
            EXPECT_EQ(gotPositions[i].latitudeText, position.latitudeText);
            EXPECT_EQ(gotPositions[i].longitudeText, position.longitudeText);
            EXPECT_EQ(gotPositions[i].killed, position.killed);
        }
    }
}

std::string manyLines(std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        // Lines of varied length and form, with CR LF and LF ends, so that chunk ends fall
        // everywhere, also between a CR and its LF.
        bytes += "S" + std::to_string(i) + ">APRS,RLY" + std::to_string(i % 7) + "*";
        if (i % 3 == 0)
            bytes += ",qAR,GATE9";
        bytes += i % 2 == 0 ? ":!5130.00N/00010.00W-" : ":>status ";
        bytes += std::string(i % 50, 'x');
        bytes += i % 5 == 0 ? "\r\n" : "\n";
        if (i % 997 == 0)
            bytes += "# a comment\n\n";
    }
    return bytes;
}

} // namespace

TEST(CaptureWorkerTest, HandsOnWhatTheDecoderFindsInFileOrder)
{
    const std::string fixture = readWhole(kCapture);
    ASSERT_FALSE(fixture.empty());
    const struct {
        const char* what;
        std::string bytes;
        CaptureForm form;
    } cases[] = {
        { "empty file", "", CaptureForm::Auto },
        { "only skipped lines", "# banner\n\nno colon\n", CaptureForm::Auto },
        { "no final line end", "TEST1>APRS:!5130.00N/00010.00W-\nTEST2>APRS,qAR,GATE9:x",
            CaptureForm::Auto },
        { "mixed fixture", fixture, CaptureForm::Auto },
        { "mixed fixture, radio form", fixture, CaptureForm::Radio },
        { "one batch exactly", manyLines(CaptureWorker::kBatchPackets), CaptureForm::Auto },
        { "many batches and chunks", manyLines(20 * CaptureWorker::kBatchPackets + 17),
            CaptureForm::Internet },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file(c.bytes);
        const int fd = ::open(file.path().c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        Taker taker;
        std::vector<HeardPacket> packets;
        std::vector<AprsPosition> positions;
        {
            CaptureWorker worker(fd, true, "capture", c.form, 4096, taker.wake());
            worker.start();
            ASSERT_TRUE(taker.takeAll(worker, packets, positions));
            EXPECT_EQ(worker.handOver().error(), "");
            const Expected expected = decodeAtOnce(c.bytes, c.form);
            expectSameCounts(worker.handOver().counts(), expected.counts);
            expectSamePackets(packets, positions, expected.packets);
        }
    }
}

TEST(CaptureWorkerTest, WaitsWhileTheHandOverIsFullAndLosesNothing)
{
    const std::size_t limit = 2 * CaptureWorker::kBatchPackets;
    const std::string bytes = manyLines(10 * limit);
    TempFile file(bytes);
    const int fd = ::open(file.path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Taker taker;
    CaptureWorker worker(fd, true, "capture", CaptureForm::Auto, limit, taker.wake());
    worker.start();

    // Nobody takes: the worker fills the hand-over to its limit and waits there.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (worker.handOver().queuedPackets() < limit && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(worker.handOver().queuedPackets(), limit);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LT(worker.handOver().queuedPackets(), limit + CaptureWorker::kBatchPackets);
    EXPECT_FALSE(worker.handOver().ended());
    EXPECT_LT(worker.handOver().counts().packets, 10 * limit);

    // Taken at last, everything arrives in order.
    std::vector<HeardPacket> packets;
    std::vector<AprsPosition> positions;
    ASSERT_TRUE(taker.takeAll(worker, packets, positions));
    expectSamePackets(packets, positions, decodeAtOnce(bytes, CaptureForm::Auto).packets);
}

TEST(CaptureWorkerTest, DestructionStopsTheThreadAlsoWhileItWaits)
{
    const std::string bytes = manyLines(8 * CaptureWorker::kBatchPackets);
    TempFile file(bytes);
    for (const bool takeOne : { false, true }) {
        const int fd = ::open(file.path().c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        Taker taker;
        auto worker = std::make_unique<CaptureWorker>(
            fd, true, "capture", CaptureForm::Auto, CaptureWorker::kBatchPackets, taker.wake());
        worker->start();
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        // Full: the worker waits for room from now on.
        while (worker->handOver().queuedPackets() < CaptureWorker::kBatchPackets
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_GE(worker->handOver().queuedPackets(), CaptureWorker::kBatchPackets);
        // A batch still held by the taker when the worker goes is the taker's.
        std::unique_ptr<CaptureBatch> held = takeOne ? worker->handOver().take() : nullptr;
        worker.reset(); // returns only once the thread has ended
        EXPECT_EQ(held != nullptr, takeOne);
    }
    // Never started: nothing to wait for.
    const int fd = ::open(file.path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    CaptureWorker idle(fd, true, "capture", CaptureForm::Auto, 16, [] {});
}

// A read that fails in the middle of the input, as a failing disk does: /proc/self/mem read
// across the end of a file's mapping gives the bytes before it, then EIO.
TEST(CaptureWorkerTest, AReadErrorEndsTheInputAfterThePacketsBeforeIt)
{
    std::string page;
    for (int i = 0; page.size() < 4000; ++i)
        page += "TEST" + std::to_string(i) + ">APRS,RLY1*:!5130.00N/00010.00W-\n";
    const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    page.resize(pageSize, '\n');
    TempFile file(page);
    const int backing = ::open(file.path().c_str(), O_RDONLY);
    ASSERT_GE(backing, 0);
    // Two pages mapped over a one-page file: the second lies beyond its end.
    void* mapped = ::mmap(nullptr, 2 * pageSize, PROT_READ, MAP_SHARED, backing, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    const int fd = ::open("/proc/self/mem", O_RDONLY);
    if (fd < 0) {
        ::munmap(mapped, 2 * pageSize);
        ::close(backing);
        GTEST_SKIP() << "/proc/self/mem cannot be read here";
    }
    ASSERT_EQ(::lseek(fd, static_cast<off_t>(reinterpret_cast<std::uintptr_t>(mapped)), SEEK_SET),
        static_cast<off_t>(reinterpret_cast<std::uintptr_t>(mapped)));

    Taker taker;
    std::vector<HeardPacket> packets;
    std::vector<AprsPosition> positions;
    {
        CaptureWorker worker(fd, true, "capture \"mem\"", CaptureForm::Auto, 4096, taker.wake());
        worker.start();
        ASSERT_TRUE(taker.takeAll(worker, packets, positions));
        EXPECT_EQ(worker.handOver().error(), "cannot read capture \"mem\": Input/output error");
        const Expected expected = decodeAtOnce(page, CaptureForm::Auto);
        expectSamePackets(packets, positions, expected.packets);
        expectSameCounts(worker.handOver().counts(), expected.counts);
    }
    ::munmap(mapped, 2 * pageSize);
    ::close(backing);
}
