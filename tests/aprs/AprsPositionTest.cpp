/*
 * Runs APRS lines from two tables through the position decoder: kPositions lists lines with the
 * result each must give, kNoPositions lines that must be refused. A line goes through both forms
 * of decodeAprsPosition(), the one that finds the header's parts itself and, where the line has
 * such a split, the one told the offsets of ">" and ":" by way of decodeTold(). The tests share no
 * state with each other, but each reuses one AprsPosition for all its decodes, so that in the
 * successful ones a value left over from an earlier line shows up as a mismatch. A new packet form
 * is covered by adding a table entry.
 */
#include "aprs/AprsPosition.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

// One line and all that must come out of it. The members from ambiguity on have defaults that suit
// a plain uncompressed report, so entries spell them out only where they differ; being an
// aggregate, it needs them in this order.
struct Expected {
    // Shown with the line when a check fails, to tell the entries apart.
    const char* what;
    std::string line;
    // Whose position it is: the sender, the object or item named in the packet, or for third-party
    // traffic the inner packet's sender. Padding after an object name is dropped but spaces inside
    // it stay, so "A B C    " gives "A B C".
    std::string name;
    // Signed degrees, north and east positive. A compressed latitude counts down from 90: 15427503
    // / 380926 = 40.5, so 90 - 40.5 = 49.5. Longitude counts up from -180: -180 + 107.249996 =
    // -72.750004, written as 07245.00W.
    double latitude;
    double longitude;
    // Degrees, minutes to two places, and hemisphere, the same layout whatever form was sent.
    // Rounding carries into the degrees: 49 degrees 59.9999 minutes reads "5000.00S" while the
    // number keeps its full precision. The letter also holds what a zero cannot, as in "0000.00S".
    std::string latitudeText;
    std::string longitudeText;
    // How many trailing digits are blanked, 0 to 4. The latitude sets it for both: with "4903.  N"
    // it is 2, so a longitude sent as 07201.75W is cut to "07201.  W" and its value to 72 degrees
    // 1 minute.
    int ambiguity = 0;
    // In compressed reports the letters a to j stand for the overlay digits 0 to 9, so "c" is
    // expected as '2'. NMEA sentences carry no symbol, so their entries set this and symbolCode to
    // 0.
    char symbolTable = '/';
    char symbolCode = '-';
    // True when the state byte is "_", in place of the "*" of a live object or the "!" of a live
    // item.
    bool killed = false;
};

// A NMEA sentence with its checksum (XOR of the bytes between "$" and "*").
std::string nmea(const std::string& body)
{
    // For the body "GPGGA,1,4900,N,00700,E,1," this comes to 0x4B, the checksum that one of the
    // lines below has written out.
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    // Room for "*", two hex digits and the terminating null. Two digits are always enough, since
    // the XOR of bytes never exceeds 0xFF.
    char star[4];
    std::snprintf(star, sizeof star, "*%02X", sum);
    return "$" + body + star;
}

// Degrees from degrees and minutes, for the expectations below.
constexpr double dm(double degrees, double minutes)
{
    // Both parts count in the same direction, so callers negate the whole result for south and
    // west: -dm(72, 1.75) is -72.029167. A negative degrees argument would move the minutes the
    // wrong way.
    return degrees + minutes / 60.0;
}

// Values worked out by hand from the protocol's field layouts; the first of each form is the
// example the APRS protocol reference gives for it.
const std::vector<Expected> kPositions = {
    // Uncompressed.
    { "no time stamp", "N0CALL>APRS,WIDE2-1:!4903.50N/07201.75W-Test 001234", "N0CALL", dm(49, 3.5),
        -dm(72, 1.75), "4903.50N", "07201.75W" },
    { "with messaging, south and east", "VK2ABC-9>APRS:=3351.20S\\15112.34E#", "VK2ABC-9",
        -dm(33, 51.2), dm(151, 12.34), "3351.20S", "15112.34E", 0, '\\', '#' },
    { "time stamp, zulu", "N0CALL>APRS:/092345z4903.50N/07201.75W>", "N0CALL", dm(49, 3.5),
        -dm(72, 1.75), "4903.50N", "07201.75W", 0, '/', '>' },
    { "time stamp with messaging, local", "N0CALL>APRS:@092345/4903.50N/07201.75W>", "N0CALL",
        dm(49, 3.5), -dm(72, 1.75), "4903.50N", "07201.75W", 0, '/', '>' },
    { "ambiguity 1", "N0CALL>APRS:!4903.5 N/07201.7 W-", "N0CALL", dm(49, 3.5), -dm(72, 1.7),
        "4903.5 N", "07201.7 W", 1 },
    { "ambiguity 2", "N0CALL>APRS:!4903.  N/07201.  W-", "N0CALL", dm(49, 3), -dm(72, 1),
        "4903.  N", "07201.  W", 2 },
    { "ambiguity 3", "N0CALL>APRS:!490 .  N/0720 .  W-", "N0CALL", dm(49, 0), -dm(72, 0),
        "490 .  N", "0720 .  W", 3 },
    { "ambiguity 4", "N0CALL>APRS:!49  .  N/072  .  W-", "N0CALL", 49, -72, "49  .  N", "072  .  W",
        4 },
    { "latitude ambiguity blanks the longitude too", "N0CALL>APRS:!4903.  N/07201.75W-", "N0CALL",
        dm(49, 3), -dm(72, 1), "4903.  N", "07201.  W", 2 },
    { "lower-case hemispheres written upper-case", "N0CALL>APRS:!4903.50n/07201.75w-", "N0CALL",
        dm(49, 3.5), -dm(72, 1.75), "4903.50N", "07201.75W" },
    { "overlay table", "N0CALL>APRS:!4903.50N107201.75W#", "N0CALL", dm(49, 3.5), -dm(72, 1.75),
        "4903.50N", "07201.75W", 0, '1', '#' },
    { "pole and antimeridian", "N0CALL>APRS:!9000.00N/18000.00E-", "N0CALL", 90, 180, "9000.00N",
        "18000.00E" },
    { "zero south west as sent", "N0CALL>APRS:!0000.00S/00000.00W-", "N0CALL", 0, 0, "0000.00S",
        "00000.00W" },
    // Compressed: "5L!!" is 20*91^3 + 43*91^2 = 15427503 = 40.5 * 380926; "<*e7" is 20427156,
    // 107.249996 * 190463.
    { "compressed", "N0CALL>APRS:=/5L!!<*e7>7P[", "N0CALL", 49.5, -180 + 20427156 / 190463.0,
        "4930.00N", "07245.00W", 0, '/', '>' },
    { "compressed, overlay digit as a-j", "N0CALL>APRS:!c5L!!<*e7>7P[", "N0CALL", 49.5,
        -180 + 20427156 / 190463.0, "4930.00N", "07245.00W", 0, '2', '>' },
    { "compressed with time stamp", "N0CALL>APRS:@092345z\\5L!!<*e7#{?!", "N0CALL", 49.5,
        -180 + 20427156 / 190463.0, "4930.00N", "07245.00W", 0, '\\', '#' },
    { "compressed without course/speed and type", "N0CALL>APRS:!/5L!!<*e7>", "N0CALL", 49.5,
        -180 + 20427156 / 190463.0, "4930.00N", "07245.00W", 0, '/', '>' },
    { "compressed extremes", "N0CALL>APRS:!/!!!!!!!!>  T", "N0CALL", 90, -180, "9000.00N",
        "18000.00W", 0, '/', '>' },
    // Mic-E: S32U6T gives 3325.64, U north, 6 no offset, T west; "(" 12 deg, "_" 67-60 min,
    // "f" 74 hundredths.
    { "Mic-E", "N0CALL>S32U6T:`(_fn\"Oj/", "N0CALL", dm(33, 25.64), -dm(12, 7.74), "3325.64N",
        "01207.74W", 0, '/', 'j' },
    { "Mic-E old form", "N0CALL-9>T2SP0W-2,WIDE1-1:'c51!f?>/]\"3x}=", "N0CALL-9", dm(42, 30.07),
        -dm(71, 25.21), "4230.07N", "07125.21W", 0, '/', '>' },
    { "Mic-E degrees 0-9 with the offset", "N0CALL>T2SPPW:`{51!f?>/", "N0CALL", dm(42, 30.07),
        -dm(5, 25.21), "4230.07N", "00525.21W", 0, '/', '>' },
    { "Mic-E degrees 100-109", "N0CALL>T2SPPW:`p51!f?>/", "N0CALL", dm(42, 30.07), -dm(104, 25.21),
        "4230.07N", "10425.21W", 0, '/', '>' },
    { "Mic-E minutes 0-9 sent as 60-69", "N0CALL>T2SP0W:`c]1!f?>/", "N0CALL", dm(42, 30.07),
        -dm(71, 5.21), "4230.07N", "07105.21W", 0, '/', '>' },
    { "Mic-E south and east, custom message bits", "N0CALL>CBD010:`c51!f?>\\", "N0CALL",
        -dm(21, 30.10), dm(71, 25.21), "2130.10S", "07125.21E", 0, '\\', '>' },
    { "Mic-E ambiguity 2 blanks the longitude too", "N0CALL>T2SPZZ:`c51!f?>/", "N0CALL", dm(42, 30),
        -dm(171, 25), "4230.  N", "17125.  W", 2, '/', '>' },
    { "Mic-E ambiguity 4", "N0CALL>T2KZZZ:`c51!f?>/", "N0CALL", 42, -171, "42  .  N", "171  .  W",
        4, '/', '>' },
    // Raw NMEA.
    { "GPRMC", "N0CALL>APRS:$GPRMC,063909,A,3349.4302,N,11700.3721,W,43.022,89.3,291099,13.6,E*52",
        "N0CALL", dm(33, 49.4302), -dm(117, 0.3721), "3349.43N", "11700.37W", 0, 0, 0 },
    { "GPGGA", "N0CALL>APRS:$GPGGA,102705,5157.9762,N,00029.3256,W,1,04,2.0,75.7,M,47.6,M,,*62",
        "N0CALL", dm(51, 57.9762), -dm(0, 29.3256), "5157.98N", "00029.33W", 0, 0, 0 },
    { "GNRMC", "N0CALL>APRS:$GNRMC,063909,A,3349.4302,N,11700.3721,W,43.022,89.3,291099,13.6,E*4C",
        "N0CALL", dm(33, 49.4302), -dm(117, 0.3721), "3349.43N", "11700.37W", 0, 0, 0 },
    { "NMEA minutes rounding into the degrees",
        "N0CALL>APRS:" + nmea("GPGGA,102705,4959.9999,S,00959.996,E,1,04,2.0,75.7,M,47.6,M,,"),
        "N0CALL", -dm(49, 59.9999), dm(9, 59.996), "5000.00S", "01000.00E", 0, 0, 0 },
    { "NMEA without a fraction, lower-case checksum", "N0CALL>APRS:$GPGGA,1,4900,N,00700,E,1,*4b",
        "N0CALL", 49, 7, "4900.00N", "00700.00E", 0, 0, 0 },
    // Objects and items.
    { "object", "N0CALL>APRS:;LEADER   *092345z4903.50N/07201.75W>", "LEADER", dm(49, 3.5),
        -dm(72, 1.75), "4903.50N", "07201.75W", 0, '/', '>' },
    { "killed object", "N0CALL>APRS:;LEADER   _092345z4903.50N/07201.75W>", "LEADER", dm(49, 3.5),
        -dm(72, 1.75), "4903.50N", "07201.75W", 0, '/', '>', true },
    { "compressed object with spaces inside its name",
        "N0CALL>APRS:;A B C    *111111z/5L!!<*e7>7P[", "A B C", 49.5, -180 + 20427156 / 190463.0,
        "4930.00N", "07245.00W", 0, '/', '>' },
    { "item", "N0CALL>APRS:)AID #2!4903.50N/07201.75WA", "AID #2", dm(49, 3.5), -dm(72, 1.75),
        "4903.50N", "07201.75W", 0, '/', 'A' },
    { "killed item", "N0CALL>APRS:)AID #2_4903.50N/07201.75WA", "AID #2", dm(49, 3.5),
        -dm(72, 1.75), "4903.50N", "07201.75W", 0, '/', 'A', true },
    { "item names of 3 and 9 bytes", "N0CALL>APRS:)ABC!4903.50N/07201.75WA", "ABC", dm(49, 3.5),
        -dm(72, 1.75), "4903.50N", "07201.75W", 0, '/', 'A' },
    { "item name of 9 bytes, compressed", "N0CALL>APRS:)ABCDEFGHI!/5L!!<*e7>7P[", "ABCDEFGHI", 49.5,
        -180 + 20427156 / 190463.0, "4930.00N", "07245.00W", 0, '/', '>' },
    // Third-party traffic: the inner packet, for its own sender.
    { "third party", "IGATE>APRS,RLY1*:}W1AW>APRS,TCPIP,IGATE*:!4903.50N/07201.75W-", "W1AW",
        dm(49, 3.5), -dm(72, 1.75), "4903.50N", "07201.75W" },
    { "third-party Mic-E uses the inner destination",
        "IGATE>APRS:}K1ABC-7>T2SP0W,TCPIP,IGATE*:`c51!f?>/", "K1ABC-7", dm(42, 30.07),
        -dm(71, 25.21), "4230.07N", "07125.21W", 0, '/', '>' },
    { "third party nested twice",
        "IGATE>APRS:}GATE2>APRS,TCPIP*:}W1AW>APRS:;LEADER   *092345z4903.50N/07201.75W>", "LEADER",
        dm(49, 3.5), -dm(72, 1.75), "4903.50N", "07201.75W", 0, '/', '>' },
    // A "!" position after leading text, within the information field's first 40 bytes.
    { "position after leading text",
        "OH2RDU>BEACON,DIGI1*,WIDE2-1,qAR,IGATE1:testing!6028.51N/02505.68E#PHG2360", "OH2RDU",
        dm(60, 28.51), dm(25, 5.68), "6028.51N", "02505.68E", 0, '/', '#' },
    { "compressed position after leading text", "N0CALL>APRS:Tx beacon !/5L!!<*e7>7P[", "N0CALL",
        49.5, -180 + 20427156 / 190463.0, "4930.00N", "07245.00W", 0, '/', '>' },
    { "leading text of 39 bytes", "N0CALL>APRS:" + std::string(39, 'x') + "!4903.50N/07201.75W-",
        "N0CALL", dm(49, 3.5), -dm(72, 1.75), "4903.50N", "07201.75W" },
    { "leading text before a third party's inner position",
        "IGATE>APRS:}W1AW>APRS,TCPIP,IGATE*:W1AW !4903.50N/07201.75W-", "W1AW", dm(49, 3.5),
        -dm(72, 1.75), "4903.50N", "07201.75W" },
};

// The entry told a line's split, as a feed that checked the line calls it.
bool decodeTold(const std::string& line, AprsPosition& position)
{
    // The first colon ends the header. The arrow is looked for only before it, because the
    // information field may hold ">" itself, as a symbol code or a status type. For
    // "N0CALL>APRS:!..." the offsets are arrow 6 and colon 11.
    const std::size_t colon = line.find(':');
    const std::size_t arrow = line.substr(0, colon).find('>');
    // Passes the offsets on unchecked, so the line must have both separators. For third-party
    // traffic they are those of the outer packet.
    return decodeAprsPosition(line, arrow, colon, position);
}

// Each line is decoded twice, first with the decoder finding the split and then with the split
// told, and both must give the same result.
TEST(AprsPositionTest, DecodesEveryForm)
{
    AprsPosition position; // reused, as a feed does
    for (const Expected& e : kPositions) {
        for (const bool told : { false, true }) {
            // Adds the entry's name, the way it was decoded and the raw line to each failure in
            // this scope; without it a failure would not say which table entry caused it.
            SCOPED_TRACE(e.what + std::string(told ? " (split told): " : ": ") + e.line);
            // An assertion, not an expectation: if the decode fails, the fields checked below need
            // not belong to this line, so the test stops here.
            ASSERT_TRUE(told ? decodeTold(e.line, position) : decodeAprsPosition(e.line, position));
            EXPECT_EQ(position.name, e.name);
            // Allows for rounding in the floating-point steps but for nothing visible: 1e-9
            // degrees is about a tenth of a millimetre on the ground, while a hundredth of a
            // minute is 1.7e-4 degrees.
            EXPECT_NEAR(position.latitude, e.latitude, 1e-9);
            EXPECT_NEAR(position.longitude, e.longitude, 1e-9);
            // Compared exactly, since blanks, leading zeros and the hemisphere letter are part of
            // the result and the numbers above cannot show them.
            EXPECT_EQ(position.latitudeText, e.latitudeText);
            EXPECT_EQ(position.longitudeText, e.longitudeText);
            EXPECT_EQ(position.ambiguity, e.ambiguity);
            EXPECT_EQ(position.symbolTable, e.symbolTable);
            EXPECT_EQ(position.symbolCode, e.symbolCode);
            // Entries for killed objects and items are followed by live ones, so a flag that was
            // set but never cleared fails here.
            EXPECT_EQ(position.killed, e.killed);
        }
    }
}

// A line that must be refused, with the reason in what.
struct NoPosition {
    const char* what;
    std::string line;
};

// Many entries sit just past a limit. In base 91 "{{{{" is 68574960, which gives latitude 90 -
// 180.02 = -90.02 and longitude -180 + 360.04 = 180.04. Mic-E longitude bytes carry an offset of
// 28: "b" is 98 - 28 = 70 minutes, and 0x80 is 128 - 28 = 100 hundredths. Destination T260PW reads
// as 42 degrees 60.07 minutes.
const std::vector<NoPosition> kNoPositions = {
    { "no colon", "N0CALL>APRS!4903.50N/07201.75W-" },
    { "no source", ">APRS:!4903.50N/07201.75W-" },
    { "no arrow", "N0CALL:!4903.50N/07201.75W-" },
    { "empty information", "N0CALL>APRS:" },
    { "status", "N0CALL>APRS:>4903.50N/07201.75W- is not a position" },
    { "message", "N0CALL>APRS::N0CALL   :!4903.50N/07201.75W-" },
    { "weather without position", "N0CALL>APRS:_10090556c220s004g005t077r000p000P000h50b09900" },
    { "telemetry", "N0CALL>APRS:T#005,199,000,255,073,123,01101001" },
    { "type byte alone", "N0CALL>APRS:!" },
    { "symbol code missing", "N0CALL>APRS:!4903.50N/07201.75W" },
    { "time stamp cut short", "N0CALL>APRS:@0923" },
    { "minutes of 60", "N0CALL>APRS:!4960.00N/07201.75W-" },
    { "latitude beyond 90", "N0CALL>APRS:!9000.01N/07201.75W-" },
    { "longitude beyond 180", "N0CALL>APRS:!4903.50N/18000.01W-" },
    { "longitude minutes of 60", "N0CALL>APRS:!4903.50N/07260.00W-" },
    { "hemisphere letter wrong", "N0CALL>APRS:!4903.50E/07201.75N-" },
    { "no point", "N0CALL>APRS:!4903,50N/07201.75W-" },
    { "blank before a digit", "N0CALL>APRS:!4903. 0N/07201.75W-" },
    { "degrees blank", "N0CALL>APRS:!4 03.50N/07201.75W-" },
    { "letter for a digit", "N0CALL>APRS:!49O3.50N/07201.75W-" },
    { "Ultimeter weather", "N0CALL>APRS:!!0000005D00CD--------26C803E2----0000----" },
    { "compressed, byte outside base 91", "N0CALL>APRS:!/5L !<*e7>7P[" },
    { "compressed, latitude beyond -90", "N0CALL>APRS:!/{{{{<*e7>7P[" },
    { "compressed, longitude beyond 180", "N0CALL>APRS:!/5L!!{{{{>7P[" },
    { "compressed, table not allowed", "N0CALL>APRS:!k5L!!<*e7>7P[" },
    { "compressed, cut short", "N0CALL>APRS:!/5L!!<*e7" },
    { "Mic-E destination short", "N0CALL>T2SP0:`c51!f?>/" },
    { "Mic-E destination long", "N0CALL>T2SP0WW:`c51!f?>/" },
    { "Mic-E custom bit in byte 4", "N0CALL>T2SA0W:`c51!f?>/" },
    { "Mic-E byte not allowed", "N0CALL>T2SPMW:`c51!f?>/" },
    { "Mic-E blank before a digit", "N0CALL>T2SL0W:`c51!f?>/" },
    { "Mic-E latitude minutes of 60", "N0CALL>T260PW:`c51!f?>/" },
    { "Mic-E information short", "N0CALL>T2SP0W:`c51!f?>" },
    { "Mic-E longitude minutes byte past 69", "N0CALL>T2SP0W:`cb1!f?>/" },
    { "Mic-E longitude hundredths past 99", "N0CALL>T2SP0W:`c5\x80!f?>/" },
    { "Mic-E longitude degrees byte past 127",
        "N0CALL>T2SPPW:`\xe0"
        "51!f?>/" },
    { "Mic-E byte below 28",
        "N0CALL>T2SP0W:`\x1b"
        "51!f?>/" },
    { "NMEA checksum wrong",
        "N0CALL>APRS:$GPRMC,063909,A,3349.4302,N,11700.3721,W,43.022,89.3,291099,13.6,E*53" },
    { "NMEA checksum missing",
        "N0CALL>APRS:$GPRMC,063909,A,3349.4302,N,11700.3721,W,43.022,89.3,291099,13.6,E" },
    { "NMEA RMC without a fix",
        "N0CALL>APRS:" + nmea("GPRMC,063909,V,3349.4302,N,11700.3721,W,43.022,89.3,291099,,") },
    { "NMEA GGA fix quality 0",
        "N0CALL>APRS:" + nmea("GPGGA,102705,5157.9762,N,00029.3256,W,0,04,2.0,75.7,M,,M,,") },
    { "NMEA sentence not read", "N0CALL>APRS:" + nmea("GPGLL,4916.45,N,12311.12,W,225444,A") },
    { "NMEA latitude minutes of 60", "N0CALL>APRS:" + nmea("GPGGA,1,4960.00,N,00700,E,1,") },
    { "NMEA hemisphere missing", "N0CALL>APRS:" + nmea("GPGGA,1,4900.00,,00700,E,1,") },
    { "NMEA fields cut short", "N0CALL>APRS:" + nmea("GPRMC,063909,A,3349.4302,N") },
    { "object name all spaces", "N0CALL>APRS:;         *092345z4903.50N/07201.75W>" },
    { "object state byte wrong", "N0CALL>APRS:;LEADER   #092345z4903.50N/07201.75W>" },
    { "object cut short", "N0CALL>APRS:;LEADER   *0923" },
    { "item name of 2 bytes", "N0CALL>APRS:)AB!4903.50N/07201.75WA" },
    { "item name of 10 bytes", "N0CALL>APRS:)ABCDEFGHIJ!4903.50N/07201.75WA" },
    { "item without position", "N0CALL>APRS:)AID #2!" },
    { "third party without a position", "IGATE>APRS:}W1AW>APRS,TCPIP*:>status" },
    { "third party without an inner header", "IGATE>APRS:}!4903.50N/07201.75W-" },
    // A "!" after leading text counts only within the first 40 bytes, and only where the field
    // starts with no data type of its own.
    { "leading text of 40 bytes", "N0CALL>APRS:" + std::string(40, 'x') + "!4903.50N/07201.75W-" },
    { "status with a position after it", "N0CALL>APRS:>here!4903.50N/07201.75W-" },
    { "telemetry with a position after it", "N0CALL>APRS:T#005!4903.50N/07201.75W-" },
    { "weather with a position after it", "N0CALL>APRS:_10090556!4903.50N/07201.75W-" },
    { "query with a position after it", "N0CALL>APRS:?APRS?!4903.50N/07201.75W-" },
    { "capabilities with a position after it", "N0CALL>APRS:<IGATE!4903.50N/07201.75W-" },
    { "user-defined data with a position after it", "N0CALL>APRS:{Q1!4903.50N/07201.75W-" },
    { "leading text, the first \"!\" without a position",
        "N0CALL>APRS:hi! 4903.50N/07201.75W- !4903.50N/07201.75W-" },
};

// Several refusals mirror accepted entries: 39 bytes of leading text put the "!" at byte 40 and
// pass, 40 bytes put it at 41 and fail. Leading text gets one try, at its first "!"; in the
// table's last line a good position after a later "!" does not count.
TEST(AprsPositionTest, FindsNoPosition)
{
    // Only the return value is checked here; what a refused line leaves in the object is not
    // tested.
    AprsPosition position;
    for (const NoPosition& n : kNoPositions) {
        SCOPED_TRACE(n.what + std::string(": ") + n.line);
        // This form takes any text, including lines that have no colon, no arrow or no source.
        EXPECT_FALSE(decodeAprsPosition(n.line, position));
        // Lines without a packet's split are not for the told entry.
        const std::size_t colon = n.line.find(':');
        // With no colon, substr() covers the whole line, which does no harm because the condition
        // below tests the colon as well.
        const std::size_t arrow = n.line.substr(0, colon).find('>');
        // States what the told form requires: both separators present and at least one byte of
        // source before the arrow. The entries for a missing colon, arrow or source are the ones
        // it leaves out.
        if (colon != std::string::npos && arrow != std::string::npos && arrow != 0) {
            EXPECT_FALSE(decodeTold(n.line, position));
        }
    }
}

// A packet decoded after a longer one leaves nothing of it behind.
TEST(AprsPositionTest, ReusedObjectHoldsOnlyTheNewPacket)
{
    AprsPosition position;
    // Chosen to set as much as possible: a name of the full nine bytes, the killed state "_" and a
    // symbol.
    ASSERT_TRUE(decodeAprsPosition("N0CALL>APRS:;LONGNAME9_092345z4903.50N/07201.75W>", position));
    // Supplies none of that: the sender's two-letter name, no object state and no symbol, so each
    // of those fields has to be reset and not merely left unwritten.
    ASSERT_TRUE(decodeAprsPosition("AB>APRS:$GPGGA,1,4900,N,00700,E,1,*4b", position));
    // A shorter name than before, so leftover bytes of "LONGNAME9" would show.
    EXPECT_EQ(position.name, "AB");
    EXPECT_FALSE(position.killed);
    // 0 stands for no symbol; the previous packet had '/' here and '>' as its code.
    EXPECT_EQ(position.symbolTable, 0);
    EXPECT_EQ(position.symbolCode, 0);
    // The sentence gives whole minutes only, and the text is still filled out to two decimals.
    EXPECT_EQ(position.latitudeText, "4900.00N");
    EXPECT_EQ(position.longitudeText, "00700.00E");
}

} // namespace
