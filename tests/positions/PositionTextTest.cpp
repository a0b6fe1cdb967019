#include "positions/PositionText.h"
#include "positions/internal/DecimalReading.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

using namespace relaywatch;

namespace {

struct StoredCase {
    const char* stored;
    bool latitude;
    float expected;
};

// Texts as the position files hold them, then the edge cases around them.
const StoredCase kStoredCases[] = {
    { "5130.00N", true, 51.5f }, { "5130,00N", true, 51.5f }, { "3351.20S", true, -33.8533325f },
    { "4807.03N", true, 48.1171684f }, { "4808.68N", true, 48.1446686f },
    { "0012.34S", true, -0.205666676f }, { "4807.038N", true, -1.0f }, // the letter is cut off
    { "5130.00", true, -1.0f }, // no letter
    { "5130.00n", true, -1.0f }, // lower-case letter
    { "12.34N", true, -1.0f }, // empty degrees text
    { "1.34N", true, 0.0f }, // cannot be regrouped
    { "00012.34W", false, -0.205666661f }, { "04808.68E", false, 48.1446648f },
    { "01131.000E", false, 11.5166664f }, { "15112.345W", false, -151.205750f },
    { "00100.00W", false, -1.0f }, // a true value of -1
    { "01131.0000E", false, -1.0f }, // the letter is cut off
    // A blank cut off by the width does no harm; one within the width takes the letter's place.
    { "5130.00S ", true, -51.5f }, { "00012.34W ", false, 0.205666661f },
    // The letters choose the rule, the flag only the width.
    { "01131.00E", true, 11.5166664f }, { "01131.00E", false, 11.5166664f },
    { "4808.68N", false, 48.1446686f }, { "00012,34W", false, -0.205666661f }, { "", true, 0.0f },
    { "5130", true, 0.0f }, { ".5130N", true, 0.0f }, { "1,5130N", true, 0.0f },
    { "NS.00", true, -1.0f }, // regroups to .NS.00: empty degrees text
    { "xx.00N", true, -1.0f }, // degrees text empty after regrouping
    { "9130.00N", true, 91.5f }, // out of the world, but a number
    { "-5130.00N", true, -50.5f }, // a sign belongs to the degrees
    { "51 30.00N", true, 51.5f }, // regroups to "51 .30.00N": spaces around degrees are allowed
    { "5 130.00N", true, -1.0f }, // but not within them
    { "5130.0 0N", true, -1.0f }, // the blank takes a place within the width: no letter
    { "1e130.00N", true, -1.0f }, // no exponents
};

TEST(PositionText, StoredTextsConvertToSinglePrecisionDegrees)
{
    for (const StoredCase& c : kStoredCases) {
        SCOPED_TRACE(std::string(c.stored) + (c.latitude ? " as latitude" : " as longitude"));
        const double result = convertRXLatORLonToDecimal(c.stored, c.latitude);
        EXPECT_EQ(static_cast<float>(result), c.expected);
        // Widened from single precision, not rounded again.
        EXPECT_EQ(result, static_cast<double>(static_cast<float>(result)));
    }
}

TEST(PositionText, NormalisedTextsFollowTheirRules)
{
    const struct {
        std::string normalised;
        float expected;
    } cases[] = {
        { "51.30.00N", 51.5f },
        { "000.12.34W", -0.205666661f },
        { "00.12.34S", -0.205666676f },
        { "51,30,00N", 51.5f },
        { "51.30.00", -1.0f },
        { "51.30.00NX", 51.5f }, // N present, last character not S: positive
        { "51.30.00SN", 51.5f }, // the sign comes from the last character alone
        { "N51.30.00S", -1.0f }, // degrees text "N51" is no number
        { "51.S", -51.0f }, // minutes text empty reads 0
        { "51.", -1.0f }, // nothing after the point
        { "51N", -1.0f }, // no point
        { " 51 .30N", 51.5f }, // spaces around the degrees are allowed
        { "51.3 0.00N", 51.5f }, // spaces in the minutes are ignored
        { "51.30.0\t5N", 51.5f }, // a tab ends the minutes
        { "+51.30N", 51.5f },
        { "1" + std::string(40, '0') + ".00N", -1.0f }, // beyond single precision
        { "3" + std::string(38, '0') + ".00E", 3e38f },
        { "4" + std::string(38, '0') + ".00E", -1.0f },
        { "1" + std::string(400, '0') + ".00E", -1.0f }, // beyond double precision
        { "0.1" + std::string(400, '0') + "E", -1.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.normalised);
        EXPECT_EQ(convertLatORLontoDecimal(c.normalised), c.expected);
    }
}

TEST(PositionText, PrecisionDiffersBetweenTheRules)
{
    // The latitude rule rounds its minutes to single precision before dividing.
    EXPECT_NE(convertRXLatORLonToDecimal("4808.68N", true),
        convertRXLatORLonToDecimal("04808.68E", false));
    EXPECT_NE(convertRXLatORLonToDecimal("0012.34S", true),
        convertRXLatORLonToDecimal("00012.34W", false));
}

TEST(DecimalReading, StrictReadingTakesOnlyWholeNumbers)
{
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        { "51", 51.0 },
        { " 51  ", 51.0 },
        { "051", 51.0 },
        { "5.25", 5.25 },
        { "5.", 5.0 },
        { ".5", 0.5 },
        { "-5", -5.0 },
        { "+5", 5.0 },
        { "- 5", std::nullopt },
        { "", std::nullopt },
        { "  ", std::nullopt },
        { ".", std::nullopt },
        { "5 1", std::nullopt },
        { "\t51", std::nullopt },
        { "51\t", std::nullopt },
        { "1e5", std::nullopt },
        { "0x10", std::nullopt },
        { "1,000", std::nullopt },
        { "inf", std::nullopt },
        { "nan", std::nullopt },
        { "5.5.5", std::nullopt },
        { "--5", std::nullopt },
        { "5-", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(readStrictDecimal(c.text), c.expected);
    }
}

TEST(DecimalReading, LenientReadingTakesTheLongestLeadingNumber)
{
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        { "30.00", 30.0 },
        { "07.03", 7.03 },
        { "1.2.3", 1.2 },
        { "12W", 12.0 },
        { "1 2. 5", 12.5 },
        { "- 5", -5.0 },
        { "+.5", 0.5 },
        { "", 0.0 },
        { "W", 0.0 },
        { "-", 0.0 },
        { ".", 0.0 },
        { "1e5", 1.0 },
        { "\t5", 0.0 },
        { "5\t6", 5.0 },
        { "0x10", 0.0 },
        { "12,5", 12.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(readLenientDecimal(c.text), c.expected);
    }
    EXPECT_EQ(readLenientDecimal("1" + std::string(400, '0')), std::nullopt);
}

TEST(DecimalReading, ReadsDigitsCorrectlyRounded)
{
    // The double nearest to the decimal text, not an accumulation of digit steps.
    EXPECT_EQ(readStrictDecimal("0.1"), 0.1);
    EXPECT_EQ(readLenientDecimal("12.34"), 12.34);
    EXPECT_EQ(readStrictDecimal("179.99999999999999999999"), 180.0);
    EXPECT_EQ(readStrictDecimal(std::string(500, '0') + "1"), 1.0);
}

} // namespace
