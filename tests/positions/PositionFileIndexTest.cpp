#include "PositionFileIndex.h"
#include "CallsignHash.h"
#include "PositionFileScan.h"
#include "PositionTestFiles.h"
#include "StationRecord.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

const std::vector<std::string> kNames
    = { "N0CALL", "N0CALL-1", "G4ABC", "", " ", "  N0CALL", "N0CALL ", "n0call", "X" };

std::string pick(std::mt19937& random, const std::vector<std::string>& from)
{
    return from[random() % from.size()];
}

// A record that is often of one of the two shapes, with names from kNames, sometimes empty
// texts, sometimes one "|" too many or too few, sometimes a comma or a quote in it.
std::string randomRecord(std::mt19937& random)
{
    static const std::vector<std::string> kTexts = { "5130.00N", "00012.34W", "", " ", "4807.03N" };
    const int fields = 9 + static_cast<int>(random() % 3); // 9, 10 or 11
    std::string record;
    for (int i = 0; i < fields; ++i) {
        if (i > 0)
            record += '|';
        if (i == 0)
            record += random() % 3 == 0 ? "" : pick(random, { "0", "-", "x", "||" });
        else if (i == 1 || i == 2)
            record += random() % 2 ? pick(random, kNames) : "x";
        else if (i == 3 || i == 4 || i == 5)
            record += pick(random, kTexts);
        else
            record += random() % 4 == 0 ? std::string(random() % 40, 'c') : "x";
    }
    switch (random() % 12) {
    case 0:
        record.insert(random() % (record.size() + 1), ",");
        break;
    case 1:
        record = "\"" + record + "\"";
        break;
    case 2:
        record = "\"" + record.substr(0, record.size() / 2) + ",\r\n"
            + record.substr(record.size() / 2) + "\"";
        break;
    default:
        break;
    }
    return record;
}

std::string randomFile(std::mt19937& random)
{
    static const std::vector<std::string> kEnds = { "\r\n", "\r\n", "\n", "\r", ",", "\r\n\r\n" };
    std::string file;
    const int records = static_cast<int>(random() % 40);
    for (int i = 0; i < records; ++i)
        file += randomRecord(random) + pick(random, kEnds);
    if (random() % 3 == 0)
        file += randomRecord(random); // no line end at the end
    return file;
}

TEST(PositionFileIndex, AnswersAsAScanFromTheStart)
{
    std::mt19937 random(3);
    for (int round = 0; round < 1500; ++round) {
        const std::string file = randomFile(random);
        const PositionFileKind kind
            = round % 2 ? PositionFileKind::StnposOut : PositionFileKind::StnposAli;
        // Every third file fails somewhere; the index then holds what came before.
        const bool fails = round % 3 == 0;
        const std::size_t failAt = fails ? random() % (file.size() + 1) : file.size();
        PositionFileIndex index;
        index.build(std::string_view(file).substr(0, failAt), !fails, kind);
        SCOPED_TRACE(::testing::PrintToString(file) + " failing at " + std::to_string(failAt));
        for (const std::string& name : kNames) {
            MemoryFileStream stream(
                file, fails ? std::optional<std::size_t>(failAt) : std::nullopt, 1 + random() % 50);
            ASSERT_EQ(index.find(name), scanPositionFile(stream, kind, name))
                << "name \"" << name << "\"";
        }
    }
}

TEST(PositionFileIndex, CallsignsFromTheReaderMatchTheFullSplit)
{
    std::mt19937 random(5);
    for (int round = 0; round < 5000; ++round) {
        const std::string record = randomRecord(random);
        const ItemBars bars = summarizeBars(record);
        const auto out = readStnposOutRecord(record);
        const auto outCallsign = stnposOutCallsign(record, bars);
        ASSERT_EQ(out.has_value(), outCallsign.has_value()) << record;
        if (out) {
            EXPECT_EQ(out->callsign, *outCallsign) << record;
            EXPECT_EQ(hashCallsignInRecord(*outCallsign), hashCallsign(std::string(*outCallsign)));
        }
        const auto ali = readStnposAliRecord(record);
        const auto aliCallsign = stnposAliCallsign(record, bars);
        ASSERT_EQ(ali.has_value(), aliCallsign.has_value()) << record;
        if (ali) {
            EXPECT_EQ(ali->callsign, *aliCallsign) << record;
            EXPECT_EQ(hashCallsignInRecord(*aliCallsign), hashCallsign(std::string(*aliCallsign)));
        }
    }
}

TEST(StationRecord, TakesFieldsFromTheirPlaces)
{
    const auto out = readStnposOutRecord("x| N0CALL |x|x|5130.00N|00012.34W|x|x|x|x");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->callsign, "N0CALL");
    EXPECT_EQ(out->latitude, "5130.00N");
    EXPECT_EQ(out->longitude, "00012.34W");
    EXPECT_FALSE(readStnposOutRecord("x|N0CALL|x|x|5130.00N|00012.34W|x|x|x|x|x")); // eleven
    EXPECT_FALSE(readStnposOutRecord("x|N0CALL|x|x|5130.00N|00012.34W|x|x|x")); // nine

    for (const char* record : { "-N0CALL |x|x|5130.00N|00012.34W|x|x|x|x|x",
             "|N0CALL |x|x|5130.00N|00012.34W|x|x|x|x" }) {
        const auto ali = readStnposAliRecord(record);
        ASSERT_TRUE(ali) << record;
        EXPECT_EQ(ali->callsign, "N0CALL ") << record; // not trimmed
        EXPECT_EQ(ali->latitude, "5130.00N") << record;
        EXPECT_EQ(ali->longitude, "00012.34W") << record;
    }
    EXPECT_FALSE(readStnposAliRecord("-N0CALL|x|x|5130.00N|00012.34W|x|x|x|x|x|x")); // ten "|"
    EXPECT_EQ(readStnposAliRecord("-|x|x|lat|lon|x|x|x|x|x")->callsign, "");
    EXPECT_EQ(readStnposAliRecord("|||||||||")->callsign, "");
}

} // namespace
