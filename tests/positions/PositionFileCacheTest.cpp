#include "positions/PositionDatabase.h"
#include "tests/positions/PositionTestFiles.h"
#include "tests/positions/RandomPositionFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

namespace fs = std::filesystem;

std::string outLine(const std::string& callsign, const std::string& lat)
{
    return "1|" + callsign + "|20241223|120000|" + lat + "|00012.34W|/>|comment|0|0\r\n";
}

std::string aliLine(const std::string& callsign, const std::string& lat)
{
    return "-" + callsign + "|OBJ|20241223|" + lat + "|01131.000E|/r|comment|0|0|0\r\n";
}

struct Answer {
    std::string lat, lon;
    double decimalLat = -99, decimalLon = -99;
    bool operator==(const Answer&) const = default;
};

void PrintTo(const Answer& answer, std::ostream* out)
{
    *out << "{" << answer.lat << ", " << answer.lon << ", " << answer.decimalLat << ", "
         << answer.decimalLon << "}";
}

const std::vector<std::string> kNames = { "N0CALL", "G4ABC", "M0AAA", "M0BBB", "OBJ1", "" };

class PositionFileCacheTest : public ::testing::Test {
protected:
    Answer search(PositionSearch& database, const std::string& name)
    {
        Answer answer;
        database.searchDatabase(answer.lat, answer.lon, name, answer.decimalLat, answer.decimalLon);
        return answer;
    }

    // The cached lookup answers every name as a fresh scan does.
    void expectFreshAnswers(const std::string& step)
    {
        SCOPED_TRACE(step);
        PositionDatabase fresh(folder.path(), PositionDatabase::Lookup::Rescan, files);
        for (const std::string& name : kNames)
            EXPECT_EQ(search(cached, name), search(fresh, name)) << "name \"" << name << "\"";
    }

    std::string latOf(const std::string& name) { return search(cached, name).lat; }

    TempFolder folder;
    std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>();
    PositionDatabase cached { folder.path(), PositionDatabase::Lookup::Cached, files };
};

// An unchanged file is read whole for the search of the first lookup and for the index of the
// next, and never again: later lookups read back the record that answers, and a name without a
// record opens nothing.
TEST_F(PositionFileCacheTest, ReadsAnUnchangedFileWholeOnlyForTheSearchAndTheIndex)
{
    std::string out = outLine("N0CALL", "5130.00N");
    for (int i = 0; i < 2000; ++i)
        out += outLine("G" + std::to_string(i), "4807.03N");
    folder.write("STNPOS.OUT", out);
    folder.write("STNPOS.ALI", aliLine("OBJ1", "4807.03N"));
    const std::uint64_t whole = out.size() + aliLine("OBJ1", "4807.03N").size();
    int lookups = 0;
    for (int round = 0; round < 5; ++round)
        for (const std::string& name : kNames) {
            search(cached, name);
            ++lookups;
        }
    EXPECT_EQ(latOf("OBJ1"), "4807.03N");
    // Each read-back takes a few hundred bytes at most.
    EXPECT_LE(files->bytesRead, 2 * whole + 1024 * static_cast<std::uint64_t>(lookups + 1));
    EXPECT_GE(files->bytesRead, whole);

    const int opens = files->opens;
    EXPECT_EQ(latOf("NOWHERE"), "");
    EXPECT_EQ(files->opens, opens);
}

TEST_F(PositionFileCacheTest, FollowsEveryKindOfChange)
{
    folder.write("STNPOS.OUT",
        outLine("N0CALL", "5130.00N") + outLine("G4ABC", "") + outLine("M0AAA", "1111.11N"));
    folder.write("STNPOS.ALI", aliLine("G4ABC", "4807.03N") + aliLine("OBJ1", "3351.20S"));
    expectFreshAnswers("first read");
    EXPECT_EQ(latOf("G4ABC"), "4807.03N");

    // Replaced by another file (a new inode), as a careful writer does.
    folder.write("STNPOS.new", outLine("N0CALL", "2222.22N") + outLine("G4ABC", "3333.33N"));
    fs::rename(folder.path() / "STNPOS.new", folder.path() / "STNPOS.OUT");
    expectFreshAnswers("replaced");
    EXPECT_EQ(latOf("G4ABC"), "3333.33N");

    folder.append("STNPOS.OUT", outLine("M0BBB", "4444.44N"));
    expectFreshAnswers("appended to");
    EXPECT_EQ(latOf("M0BBB"), "4444.44N");

    fs::resize_file(folder.path() / "STNPOS.OUT", outLine("N0CALL", "2222.22N").size());
    expectFreshAnswers("truncated");
    EXPECT_EQ(latOf("M0BBB"), "");

    // Rewritten in place with the same size: only the modification time tells.
    folder.write("STNPOS.OUT", outLine("N0CALL", "5555.55N"));
    folder.touch("STNPOS.OUT", 10);
    expectFreshAnswers("rewritten with the same size");
    EXPECT_EQ(latOf("N0CALL"), "5555.55N");

    fs::remove(folder.path() / "STNPOS.OUT");
    expectFreshAnswers("removed");
    EXPECT_EQ(latOf("N0CALL"), "");

    folder.write("STNPOS.OUT", outLine("N0CALL", "6666.66N"));
    expectFreshAnswers("created again");
    EXPECT_EQ(latOf("N0CALL"), "6666.66N");

    // Another spelling appears: the upper-case one stays preferred until it goes.
    folder.write("stnpos.out", outLine("N0CALL", "7777.77N"));
    expectFreshAnswers("lower-case spelling beside");
    EXPECT_EQ(latOf("N0CALL"), "6666.66N");
    fs::remove(folder.path() / "STNPOS.OUT");
    expectFreshAnswers("only the lower-case spelling");
    EXPECT_EQ(latOf("N0CALL"), "7777.77N");

    folder.append("STNPOS.ALI", aliLine("M0AAA", "8888.88N"));
    expectFreshAnswers("STNPOS.ALI appended to");
    EXPECT_EQ(latOf("M0AAA"), "8888.88N");

    fs::remove(folder.path() / "STNPOS.ALI");
    fs::create_directory(folder.path() / "STNPOS.ALI");
    expectFreshAnswers("STNPOS.ALI became a folder");
    EXPECT_EQ(latOf("OBJ1"), "");

    fs::remove(folder.path() / "STNPOS.ALI");
    fs::create_symlink("STNPOS.ALI", folder.path() / "STNPOS.ALI");
    expectFreshAnswers("STNPOS.ALI cannot be examined");
}

TEST_F(PositionFileCacheTest, KeepsAFailureUntilTheFileChanges)
{
    const std::string first = outLine("N0CALL", "5130.00N");
    folder.write("STNPOS.OUT", first + outLine("G4ABC", "4807.03N"));
    folder.write("STNPOS.ALI", aliLine("G4ABC", "3351.20S") + aliLine("OBJ1", "3351.20S"));
    files->failAfter("STNPOS.OUT", first.size() + 5);
    expectFreshAnswers("failing part-way");
    EXPECT_EQ(latOf("N0CALL"), "5130.00N");
    EXPECT_EQ(latOf("G4ABC"), "");
    EXPECT_EQ(latOf("OBJ1"), "");
    const int opens = files->opens;

    // The read that failed is not repeated for an unchanged file, even if it would work now.
    files->heal();
    EXPECT_EQ(latOf("G4ABC"), "");
    EXPECT_EQ(files->opens, opens);

    folder.touch("STNPOS.OUT", 10);
    expectFreshAnswers("changed after the failure");
    EXPECT_EQ(latOf("G4ABC"), "4807.03N");

    files->failOpen("STNPOS.ALI");
    folder.touch("STNPOS.ALI", 10);
    expectFreshAnswers("STNPOS.ALI cannot be opened");
    EXPECT_EQ(latOf("OBJ1"), "");
}

// A quoted record may name a station whose call sign holds a comma or a line end; the first
// lookup after a read finds it as every later one does.
TEST_F(PositionFileCacheTest, FindsQuotedCallsignsHoldingItemEndsAtOnce)
{
    const std::string quoted = "\"x|N0,CALL|x|x|5130.00N|00012.34W|x|x|x|x\"\r\n"
                               "\"x|N0\r\nCALL|x|x|4807.03N|00012.34W|x|x|x|x\"\r\n";
    for (const std::string name : { "N0,CALL", "N0\r\nCALL" }) {
        folder.write("STNPOS.OUT", quoted);
        folder.touch("STNPOS.OUT", static_cast<int>(name.size()));
        SCOPED_TRACE(::testing::PrintToString(name));
        const Answer first = search(cached, name);
        EXPECT_FALSE(first.lat.empty());
        EXPECT_EQ(search(cached, name), first);
        PositionDatabase fresh(folder.path(), PositionDatabase::Lookup::Rescan, files);
        EXPECT_EQ(search(fresh, name), first);
    }
}

// A place in bytes where something happens: after a random CR, comma or LF (where an item
// starts, or a line end may be cut in two), or anywhere.
std::size_t somePlace(std::mt19937& random, const std::string& bytes)
{
    const std::size_t anywhere = random() % (bytes.size() + 1);
    const std::size_t end = bytes.find_first_of(",\r\n", anywhere);
    return random() % 3 == 0 || end == std::string::npos ? anywhere : end + 1;
}

// Every round changes the files (or one of them) and asks a few names in a new order, so the
// first lookup after a read meets every shape of file and name.
TEST_F(PositionFileCacheTest, AnswersAsAFreshScanWhileFilesKeepChanging)
{
    std::mt19937 random(17);
    std::vector<std::string> names = randomFileNames();
    for (const char* more : { "", " ", " N0CALL ", "WIDE1-1" })
        names.emplace_back(more);
    PositionDatabase fresh(folder.path(), PositionDatabase::Lookup::Rescan, files);
    for (int round = 0; round < 2000; ++round) {
        for (const char* name : { "STNPOS.OUT", "STNPOS.ALI" }) {
            if (round > 0 && random() % 4 == 0)
                continue; // unchanged, and failing as before if it did
            files->heal(name);
            std::string bytes
                = random() % 2 ? randomUnquotedFile(random) : randomPositionFile(random);
            if (random() % 5 == 0) // a lone quote anywhere
                bytes.insert(somePlace(random, bytes), 1, '"');
            folder.write(name, bytes);
            folder.touch(name, round + 1);
            if (random() % 3 == 0)
                files->failAfter(name, somePlace(random, bytes));
        }
        SCOPED_TRACE("round " + std::to_string(round));
        for (int ask = 0; ask < 3; ++ask) {
            const std::string name = pickOne(random, names);
            ASSERT_EQ(search(cached, name), search(fresh, name)) << "name \"" << name << "\"";
        }
    }
}

} // namespace
