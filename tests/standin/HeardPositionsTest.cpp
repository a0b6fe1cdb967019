#include "HeardPositions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace relaywatch;

namespace {

HeardPosition at(
    const std::string& name, std::int64_t when, const std::string& latitude = "5130.00N")
{
    HeardPosition position;
    position.name = name;
    position.heardAt = when;
    position.symbolTable = '/';
    position.symbolCode = '-';
    position.latitudeText = latitude;
    position.longitudeText = "00010.00W";
    position.feed = "test";
    position.sender = name;
    return position;
}

std::vector<std::string> names(const HeardPositions& positions)
{
    std::vector<std::string> result;
    positions.forEach([&](const HeardPosition& p) { result.push_back(p.name); });
    return result;
}

TEST(HeardPositionsTest, TheNewestPositionWinsAndMovesToTheEnd)
{
    HeardPositions positions;
    positions.record(at("TEST1", 100, "5130.00N"));
    positions.record(at("TEST2", 101));
    positions.record(at("TEST1", 102, "5131.00N"));
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions.find("TEST1")->latitudeText, "5131.00N");
    EXPECT_EQ(positions.find("TEST1")->heardAt, 102);
    EXPECT_EQ(names(positions), (std::vector<std::string> { "TEST2", "TEST1" }));
    EXPECT_EQ(positions.find("TEST3"), nullptr);
    // Names are exact: case and spaces count.
    EXPECT_EQ(positions.find("test1"), nullptr);
}

TEST(HeardPositionsTest, AKilledObjectIsForgotten)
{
    HeardPositions positions;
    positions.record(at("OBJ1", 1));
    positions.record(at("TEST1", 2));
    const auto before = positions.version();
    EXPECT_TRUE(positions.forget("OBJ1"));
    EXPECT_GT(positions.version(), before);
    EXPECT_EQ(positions.find("OBJ1"), nullptr);
    EXPECT_EQ(names(positions), (std::vector<std::string> { "TEST1" }));
    const auto after = positions.version();
    EXPECT_FALSE(positions.forget("OBJ1"));
    EXPECT_EQ(positions.version(), after);
    // Heard again later, it is back.
    positions.record(at("OBJ1", 3));
    EXPECT_NE(positions.find("OBJ1"), nullptr);
}

TEST(HeardPositionsTest, TheBoundDropsTheNameHeardLongestAgo)
{
    HeardPositions positions(3);
    EXPECT_FALSE(positions.record(at("A", 1)));
    EXPECT_FALSE(positions.record(at("B", 2)));
    EXPECT_FALSE(positions.record(at("C", 3)));
    // A heard again: B is now the oldest.
    EXPECT_FALSE(positions.record(at("A", 4)));
    EXPECT_TRUE(positions.record(at("D", 5)));
    EXPECT_EQ(names(positions), (std::vector<std::string> { "C", "A", "D" }));
    EXPECT_TRUE(positions.record(at("E", 6)));
    EXPECT_EQ(names(positions), (std::vector<std::string> { "A", "D", "E" }));
    EXPECT_EQ(positions.dropped(), 2u);
    EXPECT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions.find("B"), nullptr);
    EXPECT_EQ(positions.find("C"), nullptr);
}

TEST(HeardPositionsTest, TheDefaultBoundHoldsAHundredThousandNames)
{
    HeardPositions positions;
    ASSERT_EQ(positions.limit(), 100000u);
    for (int i = 0; i < 100001; ++i)
        positions.record(at("N" + std::to_string(i), i));
    EXPECT_EQ(positions.size(), 100000u);
    EXPECT_EQ(positions.dropped(), 1u);
    EXPECT_EQ(positions.find("N0"), nullptr);
    EXPECT_NE(positions.find("N1"), nullptr);
    EXPECT_NE(positions.find("N100000"), nullptr);
}

TEST(HeardPositionsTest, AnEmptyNameIsIgnored)
{
    HeardPositions positions;
    const auto before = positions.version();
    EXPECT_FALSE(positions.record(at("", 1)));
    EXPECT_EQ(positions.size(), 0u);
    EXPECT_EQ(positions.version(), before);
}

} // namespace
