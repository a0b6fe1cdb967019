// How many APRS-IS lines a second the receiver takes, in the 4 KiB reads a socket gives, beside
// a plain count of the line ends in the same bytes. The full feed brings hundreds of lines a
// second; the receiver must leave the event loop nearly all of its time.
#include "feeds/AprsIsReceiver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

using namespace relaywatch;

namespace {

std::string serverStream(int lines)
{
    const char* const samples[] = {
        "TEST1>APRS,WIDE1-1,WIDE2-1,qAR,GATE9:!5130.00N/00007.00W-PHG2360 a fixed station\r\n",
        "TEST22-9>T2SP0W,RLY1*,WIDE2-1,qAR,GATE7:`(_fn\"Oj/]\"4-}=\r\n",
        "# aprsc 2.1.10-gd72a17c 23 Dec 2026 21:00:00 GMT T2TEST 127.0.0.1:14580\r\n",
        "TEST333>APRS,TCPIP*,qAC,T2TEST:@092345z4903.50N/07201.75W>088/036/A=001234 mobile\r\n",
        "TEST4-15>APDW16,RLY2*,qAO,GATE3:;OBJ1     *092345z4903.50N/07201.75W-object\r\n",
    };
    std::string stream;
    for (int i = 0; i < lines; ++i)
        stream += samples[i % 5];
    return stream;
}

const std::string kStream = serverStream(100000);
constexpr std::size_t kRead = 4096;

void plainLineCount(benchmark::State& state)
{
    std::size_t lines = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < kStream.size(); at += kRead) {
            const auto* begin = kStream.data() + at;
            lines += std::count(begin, begin + std::min(kRead, kStream.size() - at), '\n');
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines/s"]
        = benchmark::Counter(double(state.iterations()) * 100000, benchmark::Counter::kIsRate);
}
BENCHMARK(plainLineCount)->Unit(benchmark::kMillisecond);

void aprsIsReceiver(benchmark::State& state)
{
    std::size_t packets = 0;
    for (auto _ : state) {
        AprsIsReceiver receiver;
        for (std::size_t at = 0; at < kStream.size(); at += kRead)
            receiver.feed(std::string_view(kStream).substr(at, kRead),
                [&packets](std::string&& line) { packets += line.size() != 0; });
        benchmark::DoNotOptimize(packets);
    }
    state.counters["lines/s"]
        = benchmark::Counter(double(state.iterations()) * 100000, benchmark::Counter::kIsRate);
}
BENCHMARK(aprsIsReceiver)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
