#include "stations/RelayNameIntern.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace relaywatch;

// Names that differ in one byte at any place, or only in length, must be told apart by the
// word form the lookups compare.
TEST(RelayNameIntern, EveryByteAndTheLengthCount)
{
    RelayNameIntern intern;
    std::set<int> ids;
    int expected = 0;
    for (std::size_t length = 1; length <= RelayNameIntern::kMaxLength; ++length) {
        const std::string base(length, 'A');
        ASSERT_EQ(intern.add(base), expected++) << base;
        for (std::size_t at = 0; at < length; ++at) {
            for (const char c : { 'B', '\0', '\xff' }) {
                std::string other = base;
                other[at] = c;
                ASSERT_EQ(intern.find(other), -1) << length << " " << at;
                ASSERT_EQ(intern.add(other), expected++) << length << " " << at;
            }
        }
        // A name with trailing zero bytes is not the shorter name.
        if (length < RelayNameIntern::kMaxLength) {
            ASSERT_EQ(intern.find(base + std::string(1, '\0')), -1) << length;
        }
    }
    // Every id came back again for its name.
    for (std::size_t length = 1; length <= RelayNameIntern::kMaxLength; ++length)
        ids.insert(intern.find(std::string(length, 'A')));
    EXPECT_EQ(ids.size(), RelayNameIntern::kMaxLength);
    EXPECT_EQ(intern.size(), static_cast<std::size_t>(expected));
}

TEST(RelayNameIntern, NamesWithoutAnIdKeepHavingNone)
{
    const std::string longest(RelayNameIntern::kMaxLength, 'L');
    RelayNameIntern intern;
    // Names that never get one: empty, too long, excluded hops.
    for (const std::string& name : { std::string(), longest + "X", std::string("WIDE2-1"),
             std::string("qAR"), std::string("TCPIP"), std::string("XTRACEX") }) {
        EXPECT_EQ(intern.add(name), -1) << name;
        EXPECT_EQ(intern.find(name), -1) << name;
    }
    EXPECT_EQ(intern.add(longest), 0);

    for (std::size_t i = 1; i < RelayNameIntern::kIdCount; ++i)
        ASSERT_EQ(intern.add("N" + std::to_string(i)), static_cast<int>(i));
    EXPECT_EQ(intern.size(), RelayNameIntern::kIdCount);
    // Full: a new name gets none, now and later; the named ones keep theirs.
    EXPECT_EQ(intern.add("LATE"), -1);
    EXPECT_EQ(intern.add("LATE"), -1);
    EXPECT_EQ(intern.find("LATE"), -1);
    EXPECT_EQ(intern.add("N7"), 7);
    EXPECT_EQ(intern.find(longest), 0);

    intern.clear();
    EXPECT_EQ(intern.size(), 0u);
    EXPECT_EQ(intern.find("N7"), -1);
    EXPECT_EQ(intern.add("LATE"), 0);
}
