// Position decoding of a 1,000,000-packet mix on one core, beside a plain reading of the same
// bytes (memchr through every line) as the floor.
#include "aprs/AprsPosition.h"

#include "bench/aprs/PacketMix.h"
#include "tests/support/AllocationCount.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

using namespace relaywatch;
using namespace relaywatch::bench;
using relaywatch::testing::allocationCount;

namespace {

constexpr std::size_t kPackets = 1'000'000;
constexpr double kTargetPacketsPerSecond = 2'000'000;

// Built on the first call and shared by both benchmarks, which call it before their timed loops so
// that generating the packets is not measured.
const PacketMix& mix()
{
    static const PacketMix instance = makePacketMix(kPackets);
    return instance;
}

void BM_PlainReading(benchmark::State& state)
{
    const PacketMix& packets = mix();
    for (auto _ : state) {
        std::size_t found = 0;
        // The views stop before their newline, so the search finds nothing and has to run to the
        // end of each line.
        for (const std::string_view line : packets.lines)
            found += std::memchr(line.data(), '\n', line.size()) != nullptr; // reads every byte
        benchmark::DoNotOptimize(found);
    }
    state.counters["packets/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kPackets), benchmark::Counter::kIsRate);
    state.SetLabel("memchr through each line");
}
BENCHMARK(BM_PlainReading)->Unit(benchmark::kMillisecond);

void BM_DecodePositions(benchmark::State& state)
{
    const PacketMix& packets = mix();
    AprsPosition position;
    std::size_t withPosition = 0;
    // This untimed pass also gives the count of positions that every timed round must reproduce.
    for (const std::string_view line : packets.lines) // grows the output strings once
        withPosition += decodeAprsPosition(line, position);
    // Read after the warm-up pass, so the first growth of the strings in position is not charged
    // to the timed rounds.
    const long long allocationsBefore = allocationCount.load();
    // The label needs a finished rate inside this function, while the library works out kIsRate
    // counters only later, hence a clock of its own.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::size_t found = 0;
        for (const std::string_view line : packets.lines)
            found += decodeAprsPosition(line, position);
        benchmark::DoNotOptimize(found);
        if (found != withPosition)
            state.SkipWithError("decoding changed between rounds");
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double allocations = static_cast<double>(allocationCount.load() - allocationsBefore);
    // Holds the total of packets decoded, not yet a rate: 3 iterations give 3,000,000, and over
    // 1.2 seconds that is 2,500,000 a second, which meets the target.
    const double rate = static_cast<double>(state.iterations() * kPackets);
    state.counters["packets/s"] = benchmark::Counter(rate, benchmark::Counter::kIsRate);
    state.counters["target/s"] = kTargetPacketsPerSecond;
    state.counters["positions"] = static_cast<double>(withPosition);
    state.counters["allocs/packet"] = allocations / rate;
    // A missed target changes only the label; the run does not fail.
    state.SetLabel(rate / seconds >= kTargetPacketsPerSecond
            ? "1,000,000-packet mix, target met"
            : "1,000,000-packet mix, TARGET MISSED");
}
BENCHMARK(BM_DecodePositions)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
