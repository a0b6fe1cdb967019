// Relay history killed with SIGKILL at random moments while beacons pour in: rwatch.db always
// opens without a word, holds every beacon recorded up to a second before the kill, never more
// than were recorded, and rwatch.lst beside it is as it was.
#include "history/HistoryStorage.h"
#include "history/RelayHistory.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace relaywatch;
using namespace std::chrono;

namespace {

int rounds()
{
    const char* fromEnvironment = std::getenv("RELAYWATCH_FAULT_ROUNDS");
    const int n = fromEnvironment ? std::atoi(fromEnvironment) : 0;
    return n > 0 ? n : 8;
}

// Every packet the stored history counts, read as the next start reads it.
std::uint64_t storedPackets(const TempFolder& folder, std::vector<std::string>& notices)
{
    RelayHistory history;
    OpenedHistoryStore opened = openHistoryStore(folder.path() / kHistoryFileName);
    if (!opened.notice.empty())
        notices.push_back(opened.notice);
    history.attachStore(
        std::move(opened.store), [&](const std::string& n) { notices.push_back(n); });
    std::uint64_t packets = 0;
    std::uint64_t relayPackets = 0;
    history.forEachStation([&](const StationHistory& station) {
        packets += station.packets;
        for (const RelayUse& use : station.relays)
            relayPackets += use.packets;
    });
    // Each beacon names one digipeater, and an IGate or nothing: every station row agrees with
    // its relay rows, or a batch was half written.
    if (relayPackets < packets || relayPackets > 2 * packets)
        notices.push_back("station and relay rows disagree");
    return packets;
}

struct Report {
    steady_clock::time_point when;
    std::uint64_t recorded;
};

TEST(HistoryKillTest, KilledAtRandomTheHistoryHoldsAllButTheLastSecond)
{
    TempFolder folder;
    const std::string list = "KS1         \tDIGI1,GATE2:,\r\n";
    folder.write("rwatch.lst", list);
    std::mt19937 random(20261225);
    std::uint64_t before = 0;
    for (int round = 0; round < rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            const std::string seed = std::to_string(round);
            ::execl(HISTORY_FEEDER, HISTORY_FEEDER, folder.string().c_str(), seed.c_str(),
                static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::vector<Report> reports;
        std::string pending;
        const auto start = steady_clock::now();
        const auto killAt = start + milliseconds(300 + random() % 1700);
        while (steady_clock::now() < killAt) {
            pollfd poll { out[0], POLLIN, 0 };
            const int wait = static_cast<int>(
                duration_cast<milliseconds>(killAt - steady_clock::now()).count());
            if (::poll(&poll, 1, std::max(wait, 0)) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                reports.push_back({ steady_clock::now(), std::stoull(pending.substr(0, end)) });
                pending.erase(0, end + 1);
            }
        }
        ::kill(child, SIGKILL);
        const auto killed = steady_clock::now();
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(out[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the feeder ended by itself, status " << status;
        // What the feeder had recorded a second before the kill must be there.
        std::uint64_t secondBefore = 0;
        std::uint64_t last = 0;
        for (const Report& report : reports) {
            if (report.when <= killed - seconds(1))
                secondBefore = report.recorded;
            last = report.recorded;
        }
        std::vector<std::string> notices;
        const std::uint64_t stored = storedPackets(folder, notices);
        EXPECT_TRUE(notices.empty()) << notices.front();
        EXPECT_GE(stored - before, secondBefore);
        // At most the slice being recorded when the kill came on top of the last report.
        EXPECT_LE(stored - before, last + 2000);
        before = stored;
        EXPECT_EQ(folder.read("rwatch.lst"), list);
    }
}

} // namespace
