/*
 * Runs the header log writer against an in-memory file, a clock that stands still and a recording
 * error list, so exact bytes and reports can be compared. One test fixes the line format, the
 * other what happens while the file cannot be written.
 */
#include "addon/HeaderLogWriter.h"

#include "tests/addon/CoreHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace relaywatch;
using ::testing::ElementsAre;

TEST(HeaderLogWriterTest, WritesFourFieldsEachFollowedByABarAndCrLf)
{
    MemoryHeaderLog file;
    FakeClock clock;
    RecordingErrors errors;
    HeaderLogWriter log(file, clock, errors);
    EXPECT_TRUE(log.append("Added", "TEST1", "TEST1>APRS,RLY1,WIDE2-1,qAR,GATE9:"));
    // Bytes beyond ASCII go out as they came in.
    EXPECT_TRUE(log.append("Excluded", "T\xE9ST", "T\xE9ST>APRS,TCPIP*,R\xFF"));
    // Both lines carry the same time because the fake clock does not advance between the appends.
    EXPECT_EQ(file.content,
        "22.12.2026 12:00:05|Added|TEST1|TEST1>APRS,RLY1,WIDE2-1,qAR,GATE9:|\r\n"
        "22.12.2026 12:00:05|Excluded|T\xE9ST|T\xE9ST>APRS,TCPIP*,R\xFF|\r\n");
}

TEST(HeaderLogWriterTest, AnUnwritableLogIsReportedOnceAndCarriesOn)
{
    MemoryHeaderLog file;
    file.failure = "Read-only file system";
    FakeClock clock;
    RecordingErrors errors;
    HeaderLogWriter log(file, clock, errors);
    EXPECT_FALSE(log.append("Added", "TEST1", "TEST1>APRS"));
    EXPECT_FALSE(log.append("Added", "TEST2", "TEST2>APRS"));
    file.failure.clear();
    EXPECT_TRUE(log.append("Added", "TEST3", "TEST3>APRS"));
    // Comparing the whole list proves that the second failure added no report. The file check
    // below shows that the lines refused earlier are not written later.
    EXPECT_THAT(errors.lines,
        ElementsAre("cannot write the header log /data/rwatch.log: Read-only file system"));
    EXPECT_EQ(file.content, "22.12.2026 12:00:05|Added|TEST3|TEST3>APRS|\r\n");
}
