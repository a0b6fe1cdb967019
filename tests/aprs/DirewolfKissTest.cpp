// KISS de-framing and AX.25 decoding against a real TNC: gen_packets turns TNC2 lines into
// 1200 baud audio, direwolf decodes it from standard input and serves every frame on a KISS TCP
// port on loopback, and our decoders must give back the lines we started from.

#include "aprs/Ax25Frame.h"
#include "aprs/KissDeframer.h"

#include "tests/aprs/ChildProgram.h"
#include "tests/support/DirewolfPort.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

using namespace relaywatch;
using namespace relaywatch::testing;

namespace {

// What the test sends, as our decoder is to render it ("*" after the last repeated digipeater).
const std::vector<std::string> kPackets = {
    "N0CALL>APRS:!4903.50N/07201.75W-no digipeaters",
    "N0CALL-7>APRS-1,RLY1,RLY3*,TRACE7-7:!4903.50N/07201.75W-SSIDs and H bits",
    "K1ABC>T2SP0W,WIDE1-1:`c51!f?>/]\"3x}=",
    "W1AW-15>APDW16,D1-1,D2-2,D3-3,D4-4,D5-5,D6-6,D7-7,D8-15*:>eight digipeaters, all repeated",
    "9A1BCD-10>APRS,WIDE2-2:>six-character call, SSID 10",
    "N0CALL>APRS:>bytes \xC0 and \xDB that KISS escapes",
};

// Connects to 127.0.0.1:port, trying for up to ten seconds while direwolf starts; -1 when it
// does not listen in that time or ends.
int connectWithRetry(int port, pid_t direwolf)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        int status = 0;
        if (waitpid(direwolf, &status, WNOHANG) == direwolf)
            return -1; // it ended before listening
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

struct Heard {
    unsigned port;
    std::string tnc2;
};

TEST(DirewolfKissTest, FramesFromARealTncDecodeToTheLinesSent)
{
    TempFolder folder;
    std::string lines;
    for (const std::string& packet : kPackets)
        lines += packet + "\n";
    folder.write("packets.txt", lines);
    const std::string wav = (folder.path() / "packets.wav").string();
    const std::optional<std::string> generated = runAndCapture(
        { "gen_packets", "-r", "44100", "-o", wav, (folder.path() / "packets.txt").string() });
    if (!generated)
        GTEST_SKIP() << "direwolf's gen_packets cannot run here (Debian package direwolf)";
    std::string audio;
    {
        std::ifstream audioFile(wav, std::ios::binary);
        audio.assign(std::istreambuf_iterator<char>(audioFile), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(audio.size(), 44u) << *generated;

    // Another program may take the port between the probe and direwolf's start: a start that
    // does not serve KISS is retried on a fresh port.
    const std::string log = (folder.path() / "direwolf.log").string();
    int audioPipe[2] = { -1, -1 };
    pid_t direwolf = -1;
    int kiss = -1;
    for (int attempt = 0; attempt < 3 && kiss < 0; ++attempt) {
        const int port = freePortForDirewolf();
        ASSERT_GT(port, 0);
        folder.write("direwolf.conf",
            "ADEVICE stdin null\nARATE 44100\nMODEM 1200\nAGWPORT 0\nKISSPORT "
                + std::to_string(port) + "\n");
        ASSERT_EQ(pipe2(audioPipe, O_CLOEXEC), 0); // direwolf must not hold the writing end
        const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        direwolf = startProgram(
            { "direwolf", "-c", (folder.path() / "direwolf.conf").string(), "-t", "0", "-q", "hd" },
            audioPipe[0], logFd);
        close(logFd);
        close(audioPipe[0]);
        ASSERT_GT(direwolf, 0);
        kiss = connectWithRetry(port, direwolf);
        if (kiss >= 0)
            break;
        close(audioPipe[1]);
        kill(direwolf, SIGTERM);
        if (waitForProgram(direwolf) == 127)
            GTEST_SKIP() << "direwolf cannot run here (Debian package direwolf)";
    }
    if (kiss < 0) {
        std::ifstream in(log);
        FAIL() << "direwolf did not serve KISS in three starts; its last words:\n"
               << std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The WAV header reads as a few samples of noise. direwolf ends at the end of its input,
    // perhaps before it has sent what it decoded last, so the input stays open (with a second
    // of silence after the packets) until every frame is in. A thread writes, so that a full
    // pipe never stops the reading.
    audio.append(2 * 44100, '\0');
    signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        for (std::size_t at = 0; at < audio.size();) {
            const ssize_t n = write(audioPipe[1], audio.data() + at, audio.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
    });

    KissDeframer deframer;
    std::vector<Heard> heard;
    std::vector<Ax25Error> errors;
    std::string tnc2;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (heard.size() + errors.size() < kPackets.size()
        && std::chrono::steady_clock::now() < deadline) {
        pollfd ready { kiss, POLLIN, 0 };
        if (poll(&ready, 1, 1000) <= 0)
            continue;
        const ssize_t n = read(kiss, buffer, sizeof buffer);
        if (n <= 0)
            break; // direwolf has finished
        deframer.push(
            std::string_view(buffer, static_cast<std::size_t>(n)), [&](const KissFrame& frame) {
                const Ax25Error error = decodeAx25UiFrame(frame.bytes, tnc2);
                if (error != Ax25Error::None)
                    errors.push_back(error);
                else
                    heard.push_back({ frame.port, tnc2 });
            });
    }
    close(kiss);
    kill(direwolf, SIGTERM); // a writer still blocked on the pipe then fails and ends
    waitForProgram(direwolf);
    writer.join();
    close(audioPipe[1]);

    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(deframer.droppedTotal(), 0u);
    ASSERT_EQ(heard.size(), kPackets.size());
    for (std::size_t i = 0; i < kPackets.size(); ++i) {
        SCOPED_TRACE(kPackets[i]);
        EXPECT_EQ(heard[i].port, 0u); // direwolf's first channel
        // gen_packets sends each line's line feed as the last byte of the information field.
        EXPECT_EQ(heard[i].tnc2, kPackets[i] + "\n");
    }
}

} // namespace
