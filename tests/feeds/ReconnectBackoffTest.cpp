/*
 * Checks that retry delays double from the first to the longest, stay there, and start over after
 * reset().
 */
#include "feeds/ReconnectBackoff.h"

#include <gtest/gtest.h>

#include <vector>

using namespace relaywatch;

TEST(ReconnectBackoffTest, DoublesToTheLongestAndStartsAfreshAfterAReset)
{
    ReconnectBackoff backoff(1000, 60000);
    std::vector<int> waits;
    for (int i = 0; i < 9; ++i)
        waits.push_back(backoff.nextDelayMs());
    EXPECT_EQ(
        waits, (std::vector<int> { 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000 }));
    backoff.reset();
    EXPECT_EQ(backoff.nextDelayMs(), 1000);
    EXPECT_EQ(backoff.nextDelayMs(), 2000);
}

TEST(ReconnectBackoffTest, NeverOverflowsNearTheTopOfInt)
{
    // Doubling 1 << 29 twice gives 2147483648, one past the largest 32-bit int, so the third delay
    // must already be the cap.
    ReconnectBackoff backoff(1 << 29, 2147483000);
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(backoff.nextDelayMs(), 0);
    EXPECT_EQ(backoff.nextDelayMs(), 2147483000);
}
