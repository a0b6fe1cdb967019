// Our position decoder against direwolf's decode_aprs, packet by packet, over a corpus that
// covers every position form (tests/data/aprs/position-corpus.tnc2). Positions must agree to the
// precision of the text we write: hundredths of a minute, or what ambiguity leaves of it.

#include "aprs/AprsPosition.h"

#include "tests/aprs/ChildProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

const std::string kCorpus = std::string(RELAYWATCH_TEST_DATA) + "/aprs/position-corpus.tnc2";

std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Runs decode_aprs on a file; nullopt when it cannot run here.
std::optional<std::string> runDecodeAprs(const std::string& file)
{
    std::optional<std::string> output = relaywatch::testing::runAndCapture({ "decode_aprs", file });
    if (output && output->empty())
        return std::nullopt;
    return output;
}

// decode_aprs colours its output with ANSI escapes (ESC [ digits ; letter) even into a pipe.
std::string withoutColours(const std::string& text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            i += 2;
            while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';'))
                ++i;
            continue; // i is on the final letter
        }
        plain.push_back(text[i]);
    }
    return plain;
}

// The packet direwolf is to decode: third-party traffic unwrapped, as our decoder does, since
// decode_aprs reports only the third-party header itself.
std::string innermost(std::string line)
{
    for (;;) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon + 1 >= line.size() || line[colon + 1] != '}')
            return line;
        line = line.substr(colon + 2);
    }
}

// The offset of a "!" position after leading text in line's information field (a lower-case
// letter or a space first, so no data type, and the "!" within its first 40 bytes), or npos.
std::size_t leadingTextEnd(const std::string& line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon + 1 >= line.size())
        return std::string::npos;
    const char first = line[colon + 1];
    if (!(first == ' ' || (first >= 'a' && first <= 'z')))
        return std::string::npos;
    const std::size_t bang = line.find('!', colon + 1);
    return bang != std::string::npos && bang - (colon + 1) < 40 ? bang : std::string::npos;
}

// decode_aprs (direwolf 1.6) reads the data type at the field's first byte only, so a "!"
// position after leading text goes to it from the "!" on: the position itself is compared.
std::string withoutLeadingText(const std::string& line)
{
    const std::size_t bang = leadingTextEnd(line);
    if (bang == std::string::npos)
        return line;
    return line.substr(0, line.find(':') + 1) + line.substr(bang);
}

struct DirewolfReading {
    bool hasPosition = false;
    char latitudeLetter = 0, longitudeLetter = 0;
    double latitudeMinutes = 0, longitudeMinutes = 0; // degrees * 60 + minutes, unsigned
    std::optional<std::string> objectName;
    std::optional<bool> killed; // not said of objects with weather data
};

// "N 49 03.5000, W 072 01.7500, ..."; a latitude of -0 (south, all digits blanked) comes out
// as "N 00 -0.0000".
bool readPosition(const std::string& line, DirewolfReading& reading)
{
    char north = 0, east = 0;
    int latitudeDegrees = 0, longitudeDegrees = 0;
    double latitudeMinutes = 0, longitudeMinutes = 0;
    if (std::sscanf(line.c_str(), "%c %d %lf, %c %d %lf", &north, &latitudeDegrees,
            &latitudeMinutes, &east, &longitudeDegrees, &longitudeMinutes)
            != 6
        || (north != 'N' && north != 'S') || (east != 'E' && east != 'W') || line[1] != ' ')
        return false;
    reading.hasPosition = true;
    reading.latitudeLetter = north;
    reading.latitudeMinutes = latitudeDegrees * 60 + std::fabs(latitudeMinutes);
    reading.longitudeLetter = east;
    reading.longitudeMinutes = longitudeDegrees * 60 + std::fabs(longitudeMinutes);
    return true;
}

// 'Object, "NAME"', 'Killed Item, "NAME"', also 'Weather Report with Object, "NAME"' (which
// does not say whether the object is killed).
bool readObject(const std::string& line, DirewolfReading& reading)
{
    for (const std::string kind : { "Object, \"", "Item, \"" }) {
        const std::size_t at = line.find(kind);
        if (at == std::string::npos)
            continue;
        const std::size_t start = at + kind.size();
        const std::size_t end = line.find('"', start);
        if (end == std::string::npos)
            return false;
        reading.objectName = line.substr(start, end - start);
        if (line.find("Weather Report") == std::string::npos)
            reading.killed = at >= 7 && line.compare(at - 7, 7, "Killed ") == 0;
        return true;
    }
    return false;
}

DirewolfReading readBlock(const std::vector<std::string>& block)
{
    DirewolfReading reading;
    for (const std::string& line : block)
        if (!(!reading.hasPosition && readPosition(line, reading)) && !reading.objectName)
            readObject(line, reading);
    return reading;
}

// Our text as minutes (blanks as 0), with the unit of its last digit kept.
struct TextValue {
    double minutes = 0;
    double unit = 0.01;
    char letter = 0;
};

TextValue readText(const std::string& text, std::size_t degreeDigits)
{
    TextValue value;
    value.letter = text.back();
    const double degrees = std::stod(text.substr(0, degreeDigits));
    const std::size_t m = degreeDigits;
    const std::size_t order[4] = { m + 4, m + 3, m + 1, m };
    const double units[4] = { 0.1, 1, 10, 60 };
    for (int i = 0; i < 4 && text[order[i]] == ' '; ++i)
        value.unit = units[i];
    std::string digits = text.substr(m, 5);
    for (char& c : digits)
        if (c == ' ')
            c = '0';
    value.minutes = degrees * 60 + std::stod(digits);
    return value;
}

// Direwolf gives minutes to four decimals; our text holds what it holds.
void expectAgreement(const char* what, const TextValue& ours, double ourDegrees, char theirLetter,
    double theirMinutes)
{
    SCOPED_TRACE(what);
    if (ours.minutes != 0 || theirMinutes != 0) {
        EXPECT_EQ(ours.letter, theirLetter);
    }
    if (ours.unit == 0.01) {
        // Rounded (or sent) to hundredths: within half of one, plus direwolf's own rounding.
        EXPECT_NEAR(ours.minutes, theirMinutes, 0.005 + 0.00005 + 1e-9);
        EXPECT_NEAR(std::fabs(ourDegrees) * 60, theirMinutes, 0.005 + 0.00005 + 1e-9);
    } else {
        // Blanked digits: direwolf's value lies in the box our text names.
        EXPECT_LE(ours.minutes, theirMinutes + 1e-9);
        EXPECT_LT(theirMinutes, ours.minutes + ours.unit + 1e-9);
        EXPECT_NEAR(std::fabs(ourDegrees) * 60, ours.minutes, 1e-9);
    }
}

// The form of a packet, for the coverage check.
std::string formOf(const std::string& line)
{
    const std::string information = line.substr(line.find(':') + 1);
    const char type = information[0];
    auto positionForm
        = [](char first) { return first >= '0' && first <= '9' ? "uncompressed" : "compressed"; };
    switch (type) {
    case '!':
    case '=':
        return std::string(1, type) + " " + positionForm(information[1]);
    case '/':
    case '@':
        return std::string(1, type) + " " + positionForm(information[8]);
    case '`':
    case '\'':
        return std::string("Mic-E ") + type;
    case '$':
        return information.substr(0, 6);
    case ';':
        return std::string("object ") + positionForm(information[18]);
    case ')':
        return "item";
    default:
        return "other";
    }
}

TEST(DirewolfAgreementTest, EveryPacketOfTheCorpus)
{
    const std::vector<std::string> corpus = readLines(kCorpus);
    ASSERT_FALSE(corpus.empty()) << "cannot read " << kCorpus;

    TempFolder folder;
    std::vector<std::string> forDirewolf;
    std::string input;
    for (const std::string& line : corpus) {
        forDirewolf.push_back(withoutLeadingText(innermost(line)));
        input += forDirewolf.back() + "\n";
    }
    folder.write("packets.txt", input);
    const std::optional<std::string> output
        = runDecodeAprs((folder.path() / "packets.txt").string());
    if (!output)
        GTEST_SKIP() << "direwolf's decode_aprs cannot run here (Debian package direwolf)";

    // decode_aprs echoes each packet, then describes it: cut its output into one block each.
    std::vector<std::string> outputLines;
    std::istringstream stream(withoutColours(*output));
    for (std::string line; std::getline(stream, line);)
        outputLines.push_back(line);
    std::size_t at = 0;
    std::set<std::string> formsDecoded;
    int compared = 0;
    AprsPosition position;
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        SCOPED_TRACE(corpus[i]);
        while (at < outputLines.size() && outputLines[at] != forDirewolf[i])
            ++at;
        ASSERT_LT(at, outputLines.size()) << "direwolf's output lost the packet";
        std::vector<std::string> block;
        for (++at; at < outputLines.size()
             && (i + 1 == corpus.size() || outputLines[at] != forDirewolf[i + 1]);
             ++at)
            block.push_back(outputLines[at]);
        const DirewolfReading theirs = readBlock(block);
        const bool ours = decodeAprsPosition(corpus[i], position);
        // Told the line's split, as a capture's reader calls it, it finds the same.
        if (const std::size_t colon = corpus[i].find(':'),
            arrow = corpus[i].substr(0, colon).find('>');
            colon != std::string::npos && arrow != std::string::npos && arrow != 0) {
            AprsPosition told;
            ASSERT_EQ(decodeAprsPosition(corpus[i], arrow, colon, told), ours);
            if (ours) {
                EXPECT_EQ(told.name, position.name);
                EXPECT_EQ(told.latitudeText, position.latitudeText);
                EXPECT_EQ(told.longitudeText, position.longitudeText);
                EXPECT_EQ(told.killed, position.killed);
            }
        }

        // decode_aprs prints latitudes past 90 and longitudes past 180 as it reads them; no such
        // place exists, and we report no position.
        const bool theirsPossible = theirs.hasPosition && theirs.latitudeMinutes <= 90 * 60
            && theirs.longitudeMinutes <= 180 * 60;
        ASSERT_EQ(ours, theirsPossible);
        if (!ours)
            continue;
        ++compared;
        formsDecoded.insert(leadingTextEnd(innermost(corpus[i])) != std::string::npos
                ? "leading text"
                : formOf(forDirewolf[i]));
        if (theirs.objectName) {
            // direwolf keeps an object's trailing spaces; we drop them.
            std::string name = *theirs.objectName;
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            EXPECT_EQ(position.name, name);
            if (theirs.killed) {
                EXPECT_EQ(position.killed, *theirs.killed);
            }
        } else {
            EXPECT_EQ(position.name, forDirewolf[i].substr(0, forDirewolf[i].find('>')));
            EXPECT_FALSE(position.killed);
        }
        expectAgreement("latitude", readText(position.latitudeText, 2), position.latitude,
            theirs.latitudeLetter, theirs.latitudeMinutes);
        expectAgreement("longitude", readText(position.longitudeText, 3), position.longitude,
            theirs.longitudeLetter, theirs.longitudeMinutes);
    }

    // The corpus must keep covering every form.
    const std::set<std::string> everyForm = { "! uncompressed", "! compressed", "= uncompressed",
        "= compressed", "/ uncompressed", "/ compressed", "@ uncompressed", "@ compressed",
        "Mic-E `", "Mic-E '", "$GPRMC", "$GPGGA", "$GNRMC", "$GNGGA", "object uncompressed",
        "object compressed", "item", "leading text" };
    for (const std::string& form : everyForm)
        EXPECT_TRUE(formsDecoded.count(form))
            << "the corpus has no decoded packet of form " << form;
    std::cout << compared << " positions agree with direwolf's\n";
}

} // namespace
