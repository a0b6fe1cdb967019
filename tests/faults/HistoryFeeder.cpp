// A process that keeps relay history busy until it is killed: 100,000 beacons a second from 500
// stations over 80 relays into folder/rwatch.db, flushed every 500 ms as the window's timer
// does, counted on a thread of its own as the window's history is. Every 20 ms it prints how
// many beacons it has handed over so far.
//     HistoryFeeder FOLDER SEED
#include "history/BackgroundHistory.h"
#include "history/HeaderFacts.h"
#include "history/HistoryStorage.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

using namespace relaywatch;
using namespace std::chrono;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: HistoryFeeder FOLDER SEED\n");
        return 2;
    }
    BackgroundHistory history;
    OpenedHistoryStore opened = openHistoryStore(std::filesystem::path(argv[1]) / kHistoryFileName);
    if (!opened.store) {
        std::fprintf(stderr, "HistoryFeeder: %s\n", opened.notice.c_str());
        return 1;
    }
    history.attachStore(std::move(opened.store), [](const std::string& notice) {
        std::fprintf(stderr, "HistoryFeeder: %s\n", notice.c_str());
    });
    std::mt19937 random(static_cast<unsigned>(std::stoul(argv[2])));
    std::uint64_t recorded = 0;
    std::string cleaned;
    HeaderFacts facts;
    const auto start = steady_clock::now();
    auto lastFlush = start;
    for (long slice = 1;; ++slice) {
        for (int i = 0; i < 2000; ++i) {
            const std::string call = "KS" + std::to_string(random() % 500);
            const std::string header = call + ">APRS,DIGI" + std::to_string(random() % 60) + "*"
                + (random() % 2 ? ",WIDE2-1 Port=1"
                                : ",qAR,GATE" + std::to_string(random() % 20) + ":");
            readHeaderFacts(header, cleaned, facts); // cleaned as the table would
            history.recordBeacon(-1, call, header, cleaned, 1'766'000'000 + slice / 50);
            ++recorded;
        }
        std::printf("%llu\n", static_cast<unsigned long long>(recorded));
        std::fflush(stdout);
        if (steady_clock::now() - lastFlush >= milliseconds(500)) {
            history.flush();
            if (!history.saving())
                return 1;
            lastFlush = steady_clock::now();
        }
        std::this_thread::sleep_until(start + slice * milliseconds(20));
    }
}
