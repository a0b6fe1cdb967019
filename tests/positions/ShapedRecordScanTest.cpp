/*
 * Checks scanShapedRecords(), which reports the offset and call sign hash of records with nine
 * "|", against a reading of the same bytes item by item. scan() runs the chosen and the portable
 * scan over equal streams and expects them to agree; reference() builds the expected result from
 * PositionRecordReader and the record splitters. The random tests compare the two on whole and
 * failing files, while the fixed cases state their offsets by hand. Items too long to be held get
 * literal expectations, since reference() marks every hash as known.
 */
#include "positions/internal/ShapedRecordScan.h"
#include "positions/internal/ByteScan.h"
#include "positions/internal/CallsignHash.h"
#include "positions/internal/PositionRecordReader.h"
#include "positions/internal/StationRecord.h"
#include "tests/positions/PositionTestFiles.h"
#include "tests/positions/RandomPositionFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace relaywatch;

namespace relaywatch {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the record's
// namespace; a using directive elsewhere would not help.
void PrintTo(const ShapedRecord& found, std::ostream* out)
{
    *out << "{" << found.offset << ", " << found.hash << ", " << found.hashKnown << "}";
}
} // namespace relaywatch

namespace {

using Found = ShapedRecord;

class Collect : public ShapedRecordSink {
public:
    // Appends each batch in the order of the calls, so the comparison also checks that records
    // arrive in file order.
    void add(const ShapedRecord* records, std::size_t count) override
    {
        found.insert(found.end(), records, records + count);
    }
    std::vector<Found> found;
};

// Equality covers both members: a failed scan must also have reported exactly the records that
// ended before the failure.
struct Scanned {
    bool complete;
    std::vector<Found> found;
    bool operator==(const Scanned&) const = default;
};

void PrintTo(const Scanned& scanned, std::ostream* out)
{
    *out << (scanned.complete ? "complete" : "failed") << ::testing::PrintToString(scanned.found);
}

// The scan with the instructions chosen at run time; the portable one must agree.
Scanned scan(const std::string& bytes, PositionFileKind kind,
    std::optional<std::size_t> failAt = std::nullopt, std::size_t piece = 1 << 20)
{
    // Each scan uses up its stream, so the portable one gets a fresh stream with the same failure
    // and piece size.
    MemoryFileStream stream(bytes, failAt, piece);
    Collect collect;
    const bool complete = scanShapedRecords(stream, kind, collect);
    MemoryFileStream again(bytes, failAt, piece);
    Collect portable;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(scanShapedRecordsPortable(again, kind, portable), complete);
    EXPECT_EQ(portable.found, collect.found);
    return { complete, collect.found };
}

// Random texts made mostly of the bytes that matter, with long stretches now and then.
std::string randomText(std::mt19937& random, std::size_t size)
{
    // "|" fills five of the twelve places, so that items with exactly nine of them turn up often
    // enough.
    static const char kBytes[] = { '|', '|', '|', '|', '|', ',', '\r', '\n', '"', ' ', 'a', 'N' };
    std::string text;
    while (text.size() < size) {
        // About one step in fifty adds a run of up to 299 bytes, all c, d or e, so the text may
        // end up longer than size.
        if (random() % 50 == 0)
            text.append(random() % 300, static_cast<char>('c' + random() % 3));
        else
            text += kBytes[random() % sizeof kBytes];
    }
    return text;
}

// The same from the item reader, one item after the other, splitting every record whole.
Scanned reference(
    const std::string& bytes, PositionFileKind kind, std::optional<std::size_t> failAt)
{
    // The bytes a failing stream hands out before it fails. A failAt beyond the text would be
    // marked as failed here although the stream completes, so callers keep it within 0 to size.
    const std::string_view read = std::string_view(bytes).substr(0, failAt.value_or(bytes.size()));
    PositionRecordReader reader;
    Scanned expected { !failAt, {} };
    std::size_t at = 0;
    for (;;) {
        // After a failure the end is not announced: an item whose end was not seen gives NeedMore
        // and is left out, as c|d is in "a|b\r\nc|d".
        const PositionRecordReader::Result result = reader.next(read.substr(at), !failAt);
        if (result.step != PositionRecordReader::Step::Record)
            break;
        if (findBars(result.record).count == 9) {
            const auto fields = kind == PositionFileKind::StnposOut
                ? readStnposOutRecord(result.record)
                : readStnposAliRecord(result.record);
            // The offset is that of the item's first byte, which for a quoted item is the opening
            // quote.
            expected.found.push_back({ at, hashCallsign(fields->callsign), true });
        }
        at += result.used;
    }
    return expected;
}

TEST(ShapedRecordScan, FindsTheRecordsOfEveryItemForm)
{
    const auto out = PositionFileKind::StnposOut;
    const std::string record = "1| N0CALL |x|x|5130.00N|00012.34W|x|x|x|x";
    const std::uint32_t n0call = hashCallsign("N0CALL");
    struct Case {
        std::string bytes;
        std::vector<std::uint64_t> offsets;
    };
    // The record is 41 bytes long. In the second case CR LF puts the next one at 43, and each
    // single-byte separator after that adds 42: 85, 127, 169. In the fifth, two quotes,
    // "dropped|||" and CR LF make 41 + 2 + 10 + 2 = 55; the bars after the closing quote do not
    // count towards the nine.
    const std::vector<Case> cases = {
        { record, { 0 } },
        { record + "\r\n" + record + "\n" + record + "\r" + record + "," + record,
            { 0, 43, 85, 127, 169 } },
        { ",,\r\n\r\n" + record + ",,", { 6 } },
        { "\"" + record + "\"\r\n", { 0 } },
        { "\"" + record + "\"dropped|||\r\n" + record, { 0, 55 } },
        // Commas and line ends inside quotes belong to the record.
        { "\"1|N0,\r\nCALL|x|x|a|b|x|x|x|x\"," + record, { 0, 30 } },
        // A quote that is not an item's first byte is an ordinary byte.
        { "1| N0CALL |x|x|5130\"00N|00012.34W|x|x|x|x\r\n", { 0 } },
        // Never closed: the rest of the file, line ends and all.
        { "x,\"" + record + "\r\n", { 2 } },
        { "x,\"" + record + "\r\n" + record, {} },
        { record + "|", {} }, // ten "|"
        { "|||||||||", { 0 } },
    };
    for (const Case& c : cases) {
        const Scanned scanned = scan(c.bytes, out);
        EXPECT_TRUE(scanned.complete) << c.bytes;
        std::vector<std::uint64_t> offsets;
        for (const Found& found : scanned.found)
            offsets.push_back(found.offset);
        EXPECT_EQ(offsets, c.offsets) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(scanned, reference(c.bytes, out, std::nullopt))
            << ::testing::PrintToString(c.bytes);
    }
    // The record has spaces around its call sign, yet the hash must be that of the bare name.
    EXPECT_EQ(scan(record, out).found.at(0).hash, n0call);
}

TEST(ShapedRecordScan, AgreesWithTheItemReaderOnFilesOfEveryShape)
{
    // A fixed seed gives the same files on every run, so a failing round can be repeated.
    std::mt19937 random(29);
    for (int round = 0; round < 6000; ++round) {
        std::string file = round % 3 == 0 ? randomUnquotedFile(random) : randomPositionFile(random);
        if (round % 7 == 0) // a long item now and then, past a word of marks or many
            file.insert(random() % (file.size() + 1), std::string(1 + random() % 300, 'y'));
        const PositionFileKind kind
            = round % 2 ? PositionFileKind::StnposOut : PositionFileKind::StnposAli;
        const bool fails = round % 4 == 0;
        // The range includes the file's size: every byte is then read, but the end is never
        // confirmed, so a last item without a line end must not be reported.
        const std::optional<std::size_t> failAt
            = fails ? std::optional<std::size_t>(random() % (file.size() + 1)) : std::nullopt;
        SCOPED_TRACE(::testing::PrintToString(file) + " failing at "
            + (failAt ? std::to_string(*failAt) : std::string("none")));
        ASSERT_EQ(scan(file, kind, failAt, 1 + random() % 100), reference(file, kind, failAt));
    }
}

// Dense in the bytes that matter, and long enough to cross the scan's stretches of marks.
TEST(ShapedRecordScan, AgreesWithTheItemReaderOnDenseTexts)
{
    std::mt19937 random(31);
    for (int round = 0; round < 600; ++round) {
        // Every tenth round may reach nearly 20000 bytes, the others nearly 3000.
        const std::string text = randomText(random, random() % (round % 10 == 0 ? 20000 : 3000));
        const PositionFileKind kind
            = round % 2 ? PositionFileKind::StnposOut : PositionFileKind::StnposAli;
        const std::optional<std::size_t> failAt = round % 4 == 0
            ? std::optional<std::size_t>(random() % (text.size() + 1))
            : std::nullopt;
        SCOPED_TRACE(::testing::PrintToString(text));
        ASSERT_EQ(scan(text, kind, failAt, 1 + random() % 5000), reference(text, kind, failAt));
    }
}

TEST(ShapedRecordScan, ReadsItemsLongerThanItHolds)
{
    const auto out = PositionFileKind::StnposOut;
    // Three MiB of one field: at least 768 reads with the smaller piece below, and at least three
    // with the larger.
    const std::string huge(3 << 20, 'z');
    const std::string tail = "|x|x|5130.00N|00012.34W|x|x|x|x\r\n";
    // The call sign before the long part: hashed before the item is let go.
    const std::string early = "1|N0CALL|" + huge + tail.substr(1);
    // The long part before the call sign: it cannot be hashed, and says so.
    const std::string late = huge + "|N0CALL" + tail;
    // Follows each long item, so its offset shows that the scan found the right end of the item it
    // could not hold.
    const std::string after = "1|G4ABC|x|x|a|b|x|x|x|x\r\n";
    for (const std::size_t piece : { std::size_t { 4096 }, std::size_t { 1 } << 20 }) {
        EXPECT_EQ(scan(early + after, out, std::nullopt, piece),
            (Scanned { true,
                { { 0, hashCallsign("N0CALL"), true },
                    { early.size(), hashCallsign("G4ABC"), true } } }));
        // The record is still reported at its offset, with a hash of 0 that hashKnown marks as
        // meaningless.
        EXPECT_EQ(scan(late + after, out, std::nullopt, piece),
            (Scanned { true, { { 0, 0, false }, { late.size(), hashCallsign("G4ABC"), true } } }));
        // Quoted, with commas inside.
        const std::string quoted = "\"1|N0,CALL|" + huge + ",x|x|a|b|x|x|x|x\"\r\n";
        // The comma in N0,CALL must be hashed as part of the name, and the one after the long run
        // must not end the item.
        EXPECT_EQ(scan(quoted + after, out, std::nullopt, piece),
            (Scanned { true,
                { { 0, hashCallsign("N0,CALL"), true },
                    { quoted.size(), hashCallsign("G4ABC"), true } } }));
    }
}

} // namespace
