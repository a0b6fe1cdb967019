#pragma once

// Random position files made to trip a lookup: the names stand inside one another, in fields
// other than the call sign, in records of the wrong shape, across line ends of every kind, and
// inside quoted items, where a call sign may itself hold a comma, a CR or a LF.

#include <random>
#include <string>
#include <vector>

namespace relaywatch {

// Names to look up. Each occurs inside others (N0CALL in N0CALL-1 and XN0CALL, 0CAL in all of
// them), and some hold bytes that end an item: only a quoted record can name those.
inline const std::vector<std::string>& randomFileNames()
{
    static const std::vector<std::string> names = { "N0CALL", "N0CALL-1", "XN0CALL", "0CAL",
        "G4ABC", "X", "N0CALL,1", "5130", "\t", "N0,CALL", "N0\r\nCALL", "N0\rCALL", "\n" };
    return names;
}

inline std::string pickOne(std::mt19937& random, const std::vector<std::string>& from)
{
    return from[random() % from.size()];
}

// One record, of either file's shape or of neither: nine, ten or eleven fields; the call sign
// where either file has it (with spaces around it or not) or elsewhere; texts sometimes empty.
inline std::string randomUnquotedRecord(std::mt19937& random)
{
    static const std::vector<std::string> kTexts
        = { "5130.00N", "00012.34W", "", "N0CALL", "4807.03N" };
    static const std::vector<std::string> kLeads = { "", "-", "|", "1", "N0CALL" };
    const std::vector<std::string>& names = randomFileNames();
    std::string name = pickOne(random, names);
    if (random() % 4 == 0)
        name = pickOne(random, { " ", "  " }) + name + pickOne(random, { "", " " });
    const int fields = 9 + static_cast<int>(random() % 3);
    const int nameAt = random() % 3 == 0 ? static_cast<int>(random() % fields) : 1;
    std::string record = pickOne(random, kLeads);
    for (int i = 0; i < fields; ++i) {
        if (i > 0)
            record += '|';
        if (i == nameAt)
            record += name;
        else if (i == 4 || i == 5)
            record += pickOne(random, kTexts);
        else if (i > 0)
            record += random() % 5 == 0 ? pickOne(random, names) : "x";
    }
    return record;
}

// Records separated by commas and line ends of every kind, LF CR and CR CR LF included; the
// last one perhaps without a line end, or the file ending in a lone CR or a comma. No quotes.
inline std::string randomUnquotedFile(std::mt19937& random)
{
    static const std::vector<std::string> kEnds
        = { "\r\n", "\r\n", "\n", "\r", ",", "\n\r", "\r\r\n", ",,", "\r\n\r\n" };
    std::string file;
    const int records = static_cast<int>(random() % 30);
    for (int i = 0; i < records; ++i)
        file += randomUnquotedRecord(random) + pickOne(random, kEnds);
    switch (random() % 4) {
    case 0:
        file += randomUnquotedRecord(random);
        break;
    case 1:
        file += pickOne(random, { "\r", "," });
        break;
    default:
        break;
    }
    return file;
}

// A quoted item: a record (whose names may now hold commas and line ends) between quotes,
// sometimes with bytes after the closing quote, or with no closing quote at all.
inline std::string randomQuotedItem(std::mt19937& random)
{
    std::string item = "\"" + randomUnquotedRecord(random);
    switch (random() % 6) {
    case 0:
        return item; // never closed: runs to the end of the file
    case 1:
        return item + "\"" + pickOne(random, { "x", "\"", "|x|x", " " });
    default:
        return item + "\"";
    }
}

// Files of every shape the lookup must read alike: unquoted and quoted records, quotes that
// are ordinary bytes inside an item, empty items and lines, and the ends of randomUnquotedFile.
inline std::string randomPositionFile(std::mt19937& random)
{
    static const std::vector<std::string> kEnds
        = { "\r\n", "\r\n", "\n", "\r", ",", "\r\r\n", ",,", "\r\n\r\n" };
    std::string file;
    const int records = static_cast<int>(random() % 30);
    for (int i = 0; i < records; ++i) {
        switch (random() % 5) {
        case 0:
        case 1:
            file += randomQuotedItem(random);
            break;
        case 2: {
            std::string record = randomUnquotedRecord(random);
            record.insert(1 + random() % record.size(), 1, '"'); // an ordinary byte here
            file += record;
            break;
        }
        default:
            file += randomUnquotedRecord(random);
            break;
        }
        file += pickOne(random, kEnds);
    }
    if (random() % 4 == 0)
        file += random() % 2 ? randomUnquotedRecord(random) : randomQuotedItem(random);
    return file;
}

} // namespace relaywatch
