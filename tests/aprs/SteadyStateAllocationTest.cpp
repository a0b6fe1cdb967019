// A feed decodes hundreds of packets a second with one reused output object: once its strings
// have grown, decoding must not touch the heap.
#include "aprs/AprsPosition.h"
#include "aprs/Ax25Frame.h"
#include "aprs/KissDeframer.h"

#include "tests/aprs/Ax25TestFrames.h"
#include "tests/support/AllocationCount.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace relaywatch;
using relaywatch::testing::allocationCount;
using relaywatch::testing::Ax25Address;
using relaywatch::testing::kissFrame;
using relaywatch::testing::uiFrame;

namespace {

// Reads the whole file before any count is taken, so its allocations stay out of the measurement.
// A file that cannot be opened gives an empty vector, which the caller's size check refuses.
std::vector<std::string> corpus()
{
    std::ifstream in(std::string(RELAYWATCH_TEST_DATA) + "/aprs/position-corpus.tnc2");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(SteadyStateAllocationTest, PositionDecodingReusesItsStrings)
{
    const std::vector<std::string> lines = corpus();
    ASSERT_GT(lines.size(), 100u);
    AprsPosition position;
    int found = 0;
    for (const std::string& line : lines) // the strings grow here
        found += decodeAprsPosition(line, position);
    ASSERT_GT(found, 100);

    // Read only after a full pass over the same lines, when the strings in position have already
    // met their longest values.
    const long long before = allocationCount.load();
    int again = 0;
    for (int round = 0; round < 3; ++round)
        for (const std::string& line : lines)
            again += decodeAprsPosition(line, position);
    // Taken before the EXPECT macros run, so nothing they allocate is counted.
    const long long during = allocationCount.load() - before;
    EXPECT_EQ(during, 0);
    // Decoding nothing would also allocate nothing, so each round must match the first pass.
    EXPECT_EQ(again, 3 * found);
}

TEST(SteadyStateAllocationTest, KissAndAx25DecodingReuseTheirBuffers)
{
    std::string stream;
    // The path cycles through 0 to 8 digipeaters while the text grows from 20 to 363 characters,
    // so at i = 9 a shorter frame follows a longer one.
    for (int i = 0; i < 50; ++i)
        stream += kissFrame(uiFrame({ "APRS" }, { "N0CALL", static_cast<unsigned>(i % 16) },
                                std::vector<Ax25Address>(i % 9, Ax25Address { "WIDE2", 1, true }),
                                std::string(20 + i * 7, 'x')),
            static_cast<unsigned>(i % 16));
    KissDeframer deframer;
    std::string tnc2;
    int decoded = 0;
    auto feed = [&] {
        // Pieces of 100 bytes cut across frames, so the deframer has to carry a partial frame from
        // one push to the next.
        for (std::size_t at = 0; at < stream.size(); at += 100)
            deframer.push(std::string_view(stream).substr(at, 100), [&](const KissFrame& frame) {
                decoded += decodeAx25UiFrame(frame.bytes, tnc2) == Ax25Error::None;
            });
    };
    feed(); // tnc2 grows to the longest frame here
    ASSERT_EQ(decoded, 50);

    const long long before = allocationCount.load();
    feed();
    feed();
    const long long during = allocationCount.load() - before;
    EXPECT_EQ(during, 0);
    EXPECT_EQ(decoded, 150);
}

} // namespace
