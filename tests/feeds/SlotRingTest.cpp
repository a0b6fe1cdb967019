#include "feeds/SlotRing.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

std::vector<int> contents(const SlotRing<int>& ring)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < ring.size(); ++i)
        out.push_back(ring[i]);
    return out;
}

// Pushes, pops and erases in the patterns the host meets (growth while wrapped, erase near the
// front), checked against a plain deque.
TEST(SlotRingTest, KeepsOrderThroughWrapGrowthAndErase)
{
    struct Step {
        int push;
        int pop;
        int eraseAt; // -1 for none
    };
    const Step steps[] = {
        { 10, 0, -1 }, // within the first slots
        { 0, 7, -1 }, // head moves on
        { 20, 0, -1 }, // wraps, then grows while wrapped
        { 0, 0, 0 }, // erase the oldest
        { 0, 0, 5 }, // erase in the middle
        { 40, 30, 2 }, // grows again
        { 0, 0, -1 },
    };
    SlotRing<int> ring;
    std::deque<int> expected;
    int next = 0;
    for (const Step& step : steps) {
        for (int i = 0; i < step.push; ++i) {
            ring.pushBack() = next;
            expected.push_back(next++);
        }
        for (int i = 0; i < step.pop; ++i) {
            ASSERT_EQ(ring.front(), expected.front());
            ring.popFront();
            expected.pop_front();
        }
        if (step.eraseAt >= 0) {
            ring.erase(static_cast<std::size_t>(step.eraseAt));
            expected.erase(expected.begin() + step.eraseAt);
        }
        ASSERT_EQ(contents(ring), std::vector<int>(expected.begin(), expected.end()));
    }
    while (!ring.empty()) {
        EXPECT_EQ(ring.front(), expected.front());
        ring.popFront();
        expected.pop_front();
    }
    EXPECT_TRUE(expected.empty());
}

// A slot given back keeps its string's room: the next push gets it, so a steady stream of
// texts of one size allocates nothing once the ring has grown.
TEST(SlotRingTest, ReusesTheRoomOfSlotsThatLeft)
{
    SlotRing<std::string> ring;
    const std::string text(200, 'x');
    std::vector<const char*> rooms;
    for (int i = 0; i < 16; ++i) {
        std::string& slot = ring.pushBack();
        slot.assign(text);
        rooms.push_back(slot.data());
    }
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 16; ++i) {
            ring.popFront();
            std::string& slot = ring.pushBack();
            EXPECT_EQ(slot, text); // what the element before left there
            slot.assign(text);
            EXPECT_EQ(slot.data(), rooms[static_cast<std::size_t>(i)]);
        }
    }
    EXPECT_EQ(ring.size(), 16u);
}

} // namespace
