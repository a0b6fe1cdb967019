// The stand-in host's work per heard packet, step by step, beside a plain count of the line ends
// in the same bytes: the capture decoder (lines, monitor tags, checks, header form), the header
// handed to the add-on, and the positions book (decoding and keeping the newest per name); and
// what the capture's worker thread does per packet (the decoder and the decoding, told the
// split) against what is left for the GUI thread (keeping the newest per name).
#include "aprs/AprsPosition.h"
#include "feeds/CaptureDecoder.h"
#include "feeds/CaptureWorker.h"
#include "standin/HostHeader.h"
#include "standin/positions/HeardPositions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace relaywatch;

namespace {

constexpr int kLines = 100000;
constexpr std::size_t kChunk = 64 * 1024;

std::string captureBytes()
{
    const char* const samples[] = {
        "TEST%d>APRS,WIDE1-1,WIDE2-1,qAR,GATE9:!5130.00N/00007.00W-PHG2360 a fixed station\r\n",
        "[0.3] TEST%d-9>T2SP0W,RLY1*,WIDE2-1:`(_fn\"Oj/]\"4-}=\r\n",
        "TEST%d>APRS,TCPIP*,qAC,T2TEST:@092345z4903.50N/07201.75W>088/036/A=001234 mobile\r\n",
        "2026-12-23T21:30:00Z [0L] TEST%d>APDW16,RLY2*:;OBJ1     *092345z4903.50N/07201.75W-x\r\n",
        "TEST%d>APRS,RLY1,RLY2*,WIDE2*,qAR,GATE3:>status text, no position\r\n",
    };
    std::string bytes;
    char line[160];
    for (int i = 0; i < kLines; ++i) {
        // A thousand stations, heard again and again.
        std::snprintf(line, sizeof line, samples[i % 5], i % 1000);
        bytes += line;
    }
    return bytes;
}

const std::string kBytes = captureBytes();

std::vector<HeardPacket> decodedPackets()
{
    CaptureDecoder decoder;
    decoder.feed(kBytes);
    decoder.finish();
    std::vector<HeardPacket> packets;
    while (decoder.hasPacket())
        packets.push_back(decoder.takePacket());
    return packets;
}

const std::vector<HeardPacket> kPackets = decodedPackets();

void packetsPerSecond(benchmark::State& state)
{
    state.counters["packets/s"]
        = benchmark::Counter(double(state.iterations()) * kLines, benchmark::Counter::kIsRate);
}

void plainLineCount(benchmark::State& state)
{
    std::size_t lines = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < kBytes.size(); at += kChunk) {
            const auto* begin = kBytes.data() + at;
            lines += std::count(begin, begin + std::min(kChunk, kBytes.size() - at), '\n');
        }
        benchmark::DoNotOptimize(lines);
    }
    packetsPerSecond(state);
}
BENCHMARK(plainLineCount)->Unit(benchmark::kMillisecond);

void captureDecoder(benchmark::State& state)
{
    std::size_t taken = 0;
    for (auto _ : state) {
        CaptureDecoder decoder;
        for (std::size_t at = 0; at < kBytes.size(); at += kChunk) {
            decoder.feed(std::string_view(kBytes).substr(at, kChunk));
            while (decoder.hasPacket())
                taken += decoder.takePacket().tnc2.size();
        }
        benchmark::DoNotOptimize(taken);
    }
    packetsPerSecond(state);
}
BENCHMARK(captureDecoder)->Unit(benchmark::kMillisecond);

void hostHeaders(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const HeardPacket& packet : kPackets) {
            const Tnc2Split split = splitTnc2Line(packet.tnc2);
            bytes += hostHeader(packet.tnc2, split, packet.path, packet.port).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    packetsPerSecond(state);
}
BENCHMARK(hostHeaders)->Unit(benchmark::kMillisecond);

void positionsBook(benchmark::State& state)
{
    AprsPosition decoded;
    HeardPosition heard;
    heard.feed = "capture \"bench.tnc2\"";
    for (auto _ : state) {
        HeardPositions positions;
        for (const HeardPacket& packet : kPackets) {
            if (!decodeAprsPosition(packet.tnc2, decoded))
                continue;
            if (decoded.killed) {
                positions.forget(decoded.name);
                continue;
            }
            heard.name = decoded.name;
            heard.latitudeText = decoded.latitudeText;
            heard.longitudeText = decoded.longitudeText;
            heard.symbolTable = decoded.symbolTable;
            heard.symbolCode = decoded.symbolCode;
            heard.sender.assign(packet.tnc2, 0, packet.tnc2.find('>'));
            positions.record(heard);
        }
        benchmark::DoNotOptimize(positions.size());
    }
    packetsPerSecond(state);
}
BENCHMARK(positionsBook)->Unit(benchmark::kMillisecond);

// The worker's part: the decoder as above, then each packet's position decoded told its split.
void workerSide(benchmark::State& state)
{
    std::size_t found = 0;
    HeardPacket packet;
    AprsPosition position;
    for (auto _ : state) {
        CaptureDecoder decoder;
        for (std::size_t at = 0; at < kBytes.size(); at += kChunk) {
            decoder.feed(std::string_view(kBytes).substr(at, kChunk));
            while (decoder.hasPacket()) {
                HeardPacket& from = decoder.oldestPacket();
                packet.tnc2.swap(from.tnc2);
                packet.path = from.path;
                packet.mark = from.mark;
                packet.colon = from.colon;
                decoder.popPacket();
                decodePacketPosition(packet, position);
                found += packet.positionState == HeardPacket::PositionState::Found;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    packetsPerSecond(state);
}
BENCHMARK(workerSide)->Unit(benchmark::kMillisecond);

// The GUI thread's part of the positions: packets decoded already, only kept.
void positionsKept(benchmark::State& state)
{
    std::vector<HeardPacket> packets = kPackets;
    std::vector<AprsPosition> positions(packets.size());
    for (std::size_t i = 0; i < packets.size(); ++i)
        decodePacketPosition(packets[i], positions[i]);
    HeardPosition heard;
    heard.feed = "capture \"bench.tnc2\"";
    for (auto _ : state) {
        HeardPositions positions;
        for (const HeardPacket& packet : packets) {
            if (packet.positionState != HeardPacket::PositionState::Found)
                continue;
            const AprsPosition& decoded = *packet.position;
            if (decoded.killed) {
                positions.forget(decoded.name);
                continue;
            }
            heard.name = decoded.name;
            heard.latitudeText = decoded.latitudeText;
            heard.longitudeText = decoded.longitudeText;
            heard.symbolTable = decoded.symbolTable;
            heard.symbolCode = decoded.symbolCode;
            heard.sender.assign(packet.tnc2, 0, packet.mark);
            positions.record(heard);
        }
        benchmark::DoNotOptimize(positions.size());
    }
    packetsPerSecond(state);
}
BENCHMARK(positionsKept)->Unit(benchmark::kMillisecond);

// The worker thread reading the bytes from a file, with this thread taking its batches as the
// GUI thread does: the rate a capture file's packets become ready for the host.
void captureWorker(benchmark::State& state)
{
    char name[] = "/tmp/relaywatch-bench-XXXXXX";
    const int out = ::mkstemp(name);
    if (out < 0 || ::write(out, kBytes.data(), kBytes.size()) != ssize_t(kBytes.size())) {
        state.SkipWithError("cannot write the capture");
        return;
    }
    ::close(out);
    std::size_t taken = 0;
    for (auto _ : state) {
        const int fd = ::open(name, O_RDONLY);
        CaptureWorker worker(fd, true, "bench", CaptureForm::Auto, 8192, [] {});
        worker.start();
        // Spinning instead of waiting on the wake: the figure is the worker's rate.
        while (!worker.handOver().ended() || worker.handOver().queuedPackets() != 0) {
            if (auto batch = worker.handOver().take()) {
                taken += batch->size;
                worker.handOver().giveBack(std::move(batch));
            }
        }
        benchmark::DoNotOptimize(taken);
    }
    ::unlink(name);
    packetsPerSecond(state);
}
BENCHMARK(captureWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
