// KISS de-framing with AX.25 decoding to TNC2 text, fed in socket-sized reads, beside a plain
// reading of the same bytes (memchr for FEND) as the floor.
#include "aprs/Ax25Frame.h"
#include "aprs/KissDeframer.h"

#include "tests/support/AllocationCount.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace relaywatch;
using relaywatch::testing::allocationCount;

namespace {

// Both the size of the stream and the divisor of the figures, so the stream must hold exactly this
// many frames.
constexpr std::size_t kFrames = 200'000;
// Reads are cut without regard to frame ends, so the de-framer has to carry a partial frame from
// one push to the next.
constexpr std::size_t kReadBytes = 4096;
constexpr double kTargetFramesPerSecond = 2'000'000;

// Appends the seven bytes of an AX.25 address: six characters shifted left by one, which leaves
// the lowest bit free as the end mark, then the SSID byte.
void appendAddress(std::string& frame, const std::string& call, unsigned ssid, bool h, bool last)
{
    std::string padded = call;
    // Pads a short call with spaces and would cut one longer than six characters.
    padded.resize(6, ' ');
    for (const char c : padded)
        frame += static_cast<char>(c << 1);
    // The SSID must be at most 15 to stay within its four bits. SSID 1 with the repeated bit, in
    // the last address, gives 0x60 | 0x02 | 0x80 | 0x01 = 0xE3.
    frame += static_cast<char>(0x60 | (ssid << 1) | (h ? 0x80 : 0) | (last ? 1 : 0));
}

// A KISS stream of frames with 0 to 8 digipeaters and information fields like the air's.
std::string makeStream()
{
    // A fixed seed, so every run of a build measures the same stream.
    std::mt19937 random(20261223);
    const char* informations[] = { "!4903.50N/07201.75W-PHG2360 home station",
        "`c51!f?>/]\"3x}=", "=/5L!!<*e7>7P[ compressed", ">Status: on the air",
        "@092345z4903.50N/07201.75W>088/036/A=001234 mobile" };
    std::string stream;
    for (std::size_t i = 0; i < kFrames; ++i) {
        std::string frame;
        const unsigned digis = random() % 9;
        appendAddress(frame, "APRS", 0, false, false);
        // Without digipeaters the source is the last address and carries the end mark; otherwise
        // the last digipeater does.
        appendAddress(
            frame, "K" + std::to_string(random() % 10) + "ABC", random() % 16, false, digis == 0);
        // Even places are RLY0, RLY2 and so on, odd ones WIDE2. The first half is marked as
        // repeated: of five, the first two. Used digipeaters thus come before unused ones, as on
        // the air.
        for (unsigned d = 0; d < digis; ++d)
            appendAddress(frame, d % 2 ? "WIDE2" : "RLY" + std::to_string(d), d % 3, d < digis / 2,
                d + 1 == digis);
        // The control byte of a UI frame and the protocol byte for no layer 3, which an APRS frame
        // carries.
        frame += "\x03\xF0";
        frame += informations[random() % 5];
        if (random() % 16 == 0)
            frame += "\xC0\xDB"; // bytes that need escaping
        stream += '\xC0';
        // The KISS command byte: port 0 or 1 in the high half and 0, for data, in the low half.
        // Neither 0x00 nor 0x10 needs escaping.
        stream += static_cast<char>((random() % 2) << 4);
        // A raw 0xC0 inside the frame would end it early, so it becomes 0xDB 0xDC, and 0xDB
        // becomes 0xDB 0xDD. The addresses and texts used here contain neither byte, so the
        // escapes come from the pair added above.
        for (const char c : frame) {
            if (c == '\xC0')
                stream += "\xDB\xDC";
            else if (c == '\xDB')
                stream += "\xDB\xDD";
            else
                stream += c;
        }
        // Each frame has a FEND at both ends, so two stand side by side between frames and the
        // de-framer meets an empty frame there.
        stream += '\xC0';
    }
    return stream;
}

// Built once, on the first call, and shared by the three benchmarks.
const std::string& stream()
{
    static const std::string instance = makeStream();
    return instance;
}

void BM_PlainReading(benchmark::State& state)
{
    const std::string& bytes = stream();
    for (auto _ : state) {
        std::size_t fends = 0;
        const char* at = bytes.data();
        const char* end = at + bytes.size();
        // Stepping past each hit keeps the search moving, and it ends when memchr() finds no more.
        // Since 0xC0 in the data is escaped, a pass finds two per frame, 400,000 in all.
        while ((at = static_cast<const char*>(std::memchr(at, '\xC0', end - at))) != nullptr) {
            ++fends;
            ++at;
        }
        benchmark::DoNotOptimize(fends);
    }
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kFrames), benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * bytes.size()) / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel("memchr for FEND through the stream");
}
BENCHMARK(BM_PlainReading)->Unit(benchmark::kMillisecond);

// The de-framing share of the figure below.
void BM_KissOnly(benchmark::State& state)
{
    const std::string_view bytes = stream();
    std::size_t delivered = 0;
    for (auto _ : state) {
        // A new de-framer for each pass, so no state carries over from the end of the last one.
        KissDeframer deframer;
        delivered = 0;
        for (std::size_t at = 0; at < bytes.size(); at += kReadBytes)
            deframer.push(bytes.substr(at, kReadBytes),
                [&](const KissFrame& frame) { delivered += frame.bytes.size() != 0; });
        benchmark::DoNotOptimize(delivered);
    }
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kFrames), benchmark::Counter::kIsRate);
    state.SetLabel("de-framing alone");
}
BENCHMARK(BM_KissOnly)->Unit(benchmark::kMillisecond);

void BM_KissAndAx25(benchmark::State& state)
{
    const std::string_view bytes = stream();
    // Declared outside the loop so that its buffer is used again from frame to frame.
    std::string tnc2;
    std::size_t decoded = 0;
    auto run = [&](KissDeframer& deframer) {
        decoded = 0;
        for (std::size_t at = 0; at < bytes.size(); at += kReadBytes)
            deframer.push(bytes.substr(at, kReadBytes), [&](const KissFrame& frame) {
                decoded += decodeAx25UiFrame(frame.bytes, tnc2) == Ax25Error::None;
            });
    };
    {
        // One untimed pass before the allocation count is read, so the growth of the text buffer
        // is not charged to the measured frames.
        KissDeframer warmUp;
        run(warmUp); // grows tnc2 once
    }
    // The difference also takes in whatever a new KissDeframer allocates on each pass. Spread over
    // 200,000 frames that is tiny: two allocations a pass would show as 0.00001.
    const long long allocationsBefore = allocationCount.load();
    // A clock of its own, because the label needs the rate here, before the library works out its
    // counters.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        KissDeframer deframer;
        run(deframer);
        benchmark::DoNotOptimize(tnc2.data());
        // A frame that fails to decode could cost less than a good one, so a pass with any failure
        // is not accepted as a speed.
        if (decoded != kFrames)
            state.SkipWithError("not every frame decoded");
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frames = static_cast<double>(state.iterations() * kFrames);
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["target/s"] = kTargetFramesPerSecond;
    state.counters["MB/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * bytes.size()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["allocs/frame"]
        = static_cast<double>(allocationCount.load() - allocationsBefore) / frames;
    // Judged by wall-clock time, while the frames/s counter is by default based on processor time,
    // so the two can differ slightly.
    state.SetLabel(frames / seconds >= kTargetFramesPerSecond ? "4 KiB reads, target met"
                                                              : "4 KiB reads, TARGET MISSED");
}
BENCHMARK(BM_KissAndAx25)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
