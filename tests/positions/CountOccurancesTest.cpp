/*
 * Checks how often a token occurs in a text, overlapping matches included, up to lengths beyond 16
 * bits.
 */
#include "positions/CountOccurances.h"

#include <gtest/gtest.h>

#include <string>

using namespace relaywatch;

namespace {

TEST(CountOccurances, CountsOverlappingMatches)
{
    // The search moves on by one character after a match, not by the token's length: "aaaa" holds
    // "aa" at 0, 1 and 2.
    const struct {
        std::string parse;
        std::string token;
        std::size_t expected;
    } cases[] = {
        { "aaa", "aa", 2 },
        { "aaaa", "aa", 3 },
        { "a|b||c", "|", 3 },
        { "abcabc", "abc", 2 },
        { "abc", "abcd", 0 },
        { "ABC", "b", 0 }, // case matters
        { "", "|", 0 },
        { "", "", 0 },
        { "abc", "", 3 }, // an empty token: the length of parse
        { "|||||||||", "|", 9 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.parse + "\" / \"" + c.token + "\"");
        EXPECT_EQ(countOccurances(c.parse, c.token), c.expected);
    }
}

TEST(CountOccurances, StaysExactBeyondSixteenBits)
{
    // An occurrence at position 32,767 or later would overflow a 16-bit count or position.
    const std::string record = std::string(40000, 'x') + "|" + std::string(70000, '|');
    // One bar plus 70,000 more; "x|" fits only where the two runs meet.
    EXPECT_EQ(countOccurances(record, "|"), 70001u);
    EXPECT_EQ(countOccurances(record, "x|"), 1u);
    // A token of two characters has 100,000 - 1 places to start.
    EXPECT_EQ(countOccurances(std::string(100000, 'a'), "aa"), 99999u);
    EXPECT_EQ(countOccurances(std::string(100000, 'a'), ""), 100000u);
}

} // namespace
