#include "positions/internal/PositionFileIndex.h"
#include "positions/internal/PositionFileScan.h"
#include "positions/internal/StationRecord.h"
#include "tests/positions/PositionTestFiles.h"
#include "tests/positions/RandomPositionFiles.h"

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
        const auto failing = fails ? std::optional<std::size_t>(failAt) : std::nullopt;
        PositionFileIndex index;
        MemoryFileStream read(file, failing, 1 + random() % 50);
        index.build(&read, kind);
        const PositionFileIndex::Reopen reopen
            = [&] { return std::make_unique<MemoryFileStream>(file, failing, 1 + random() % 50); };
        SCOPED_TRACE(::testing::PrintToString(file) + " failing at " + std::to_string(failAt));
        for (const std::string& name : kNames) {
            MemoryFileStream stream(file, failing, 1 + random() % 50);
            ASSERT_EQ(index.find(name, reopen), scanPositionFile(stream, kind, name))
                << "name \"" << name << "\"";
        }
    }
}

// Every shape, quoted names holding item ends among them, and records read back from a file
// that can no longer be read or has changed under the index.
TEST(PositionFileIndex, AnswersFilesOfEveryShapeAsAScan)
{
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        const std::string file = randomPositionFile(random);
        const PositionFileKind kind
            = round % 2 ? PositionFileKind::StnposOut : PositionFileKind::StnposAli;
        PositionFileIndex index;
        MemoryFileStream read(file, std::nullopt, 1 + random() % 50);
        index.build(&read, kind);
        SCOPED_TRACE(::testing::PrintToString(file));
        for (const std::string& name : randomFileNames()) {
            MemoryFileStream stream(file, std::nullopt, 1 + random() % 50);
            const PositionFileAnswer scanned = scanPositionFile(stream, kind, name);
            ASSERT_EQ(
                index.find(name,
                    [&] { return std::make_unique<MemoryFileStream>(file, std::nullopt, 7); }),
                scanned)
                << "name \"" << ::testing::PrintToString(name) << "\"";
            // A record that answers, read back from a file that fails there, or cannot be
            // opened any more: the lookup fails rather than guessing.
            if (scanned.outcome == PositionFileAnswer::Outcome::Found) {
                EXPECT_EQ(
                    index.find(name, [] { return std::unique_ptr<PositionFileStream>(); }).outcome,
                    PositionFileAnswer::Outcome::Failed);
                EXPECT_EQ(
                    index.find(name, [&] { return std::make_unique<MemoryFileStream>(file, 0); })
                        .outcome,
                    PositionFileAnswer::Outcome::Failed);
            }
        }
    }
}

// A file of many records, so that they spread over many buckets: names given more than once
// (the first record answers, an empty text included), a record too long to hash between them,
// and names it does not hold.
TEST(PositionFileIndex, AnswersALargeFileAsAScan)
{
    std::mt19937 random(11);
    // Call signs after more than the scan holds: they cannot be hashed.
    const auto unhashed = [](const std::string& name, const std::string& latitude) {
        return std::string(3 << 19, 'z') + "|" + name + "|x|x|" + latitude
            + "|00002.00E|x|x|x|x\r\n";
    };
    std::string file;
    std::vector<std::string> names = { "LONG1", "LONG2" };
    for (int i = 0; i < 20'000; ++i) {
        std::string name = "N" + std::to_string(random() % 12'000);
        if (i == 100 || i == 15'000)
            name = i == 100 ? "LONG1" : "LONG2"; // before and after those records
        if (i == 9'000)
            file += unhashed("LONG1", "0001.00N") + unhashed("LONG2", "0002.00N");
        const bool empty = random() % 10 == 0;
        file += "1|" + name + "|x|x|" + (empty ? "" : std::to_string(i) + ".00N") + "|"
            + std::to_string(i) + ".00W|x|x|x|x\r\n";
        if (i % 400 == 0)
            names.push_back(name);
    }
    for (const char* missing : { "N12000", "G4ABC", "" })
        names.push_back(missing);
    const auto kind = PositionFileKind::StnposOut;
    PositionFileIndex index;
    MemoryFileStream read(file);
    index.build(&read, kind);
    EXPECT_EQ(index.size(), 20'002U);
    const PositionFileIndex::Reopen reopen
        = [&] { return std::make_unique<MemoryFileStream>(file); };
    for (const std::string& name : names) {
        MemoryFileStream stream(file);
        ASSERT_EQ(index.find(name, reopen), scanPositionFile(stream, kind, name))
            << "name \"" << name << "\"";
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
