/*
 * Checks what the user enters for an APRS-IS login, builds the login line and reads the server's
 * answer to it. The functions ending in Problem return an empty string when the value is fine and
 * otherwise a sentence to show. No state is kept between calls. aprsIsLoginLine joins its fields
 * as they are, so they have to be checked before it is called.
 */
#include "feeds/AprsIsLogin.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace relaywatch {

namespace {

// Compares ranges instead of using isalnum, which depends on the locale and is undefined for
// negative char values.
bool isLetterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// True for empty text, so callers test for that first.
bool allLettersOrDigits(std::string_view text)
{
    for (const char c : text) {
        if (!isLetterOrDigit(c))
            return false;
    }
    return true;
}

// A plain decimal number ("51.5", "-0.12"); no exponent, no hex, no inf or nan.
bool readDecimal(std::string_view text, double& value)
{
    if (text.empty() || text.size() > 32)
        return false;
    std::size_t at = text.front() == '-' || text.front() == '+' ? 1 : 0;
    bool digits = false;
    bool point = false;
    // Checked by hand because strtod would also take "1e5", "0x1F" or leading spaces. "5." and
    // ".5" pass; "-" and "." fail for want of a digit.
    for (; at < text.size(); ++at) {
        if (text[at] >= '0' && text[at] <= '9')
            digits = true;
        else if (text[at] == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digits)
        return false;
    // strtod needs a closing null, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    // strtod sets errno when a number is out of range but does not clear it on success.
    errno = 0;
    value = std::strtod(copy.c_str(), &end);
    return errno == 0 && end == copy.c_str() + copy.size() && std::isfinite(value);
}

// The caller has made sure the word starts with "r/". For "r/51.5/-0.1/100" the fields become
// "51.5", "-0.1" and "100".
std::string rangeProblem(std::string_view word)
{
    // r/LAT/LON/KM
    std::string_view fields[3];
    std::string_view rest = word.substr(2);
    for (int i = 0; i < 3; ++i) {
        const auto slash = rest.find('/');
        if (i < 2 && slash == std::string_view::npos)
            return "a range filter is r/LAT/LON/KM";
        fields[i] = i < 2 ? rest.substr(0, slash) : rest;
        rest = i < 2 ? rest.substr(slash + 1) : std::string_view();
    }
    // The last field takes all that is left, so the extra part in "r/1/2/3/4" shows up as a slash
    // in "3/4".
    if (fields[2].find('/') != std::string_view::npos)
        return "a range filter is r/LAT/LON/KM";
    double lat = 0, lon = 0, km = 0;
    // The number is read first, so the range is only tested on a value that was set.
    if (!readDecimal(fields[0], lat) || lat < -90 || lat > 90)
        return "the range filter's latitude is not a number from -90 to 90";
    if (!readDecimal(fields[1], lon) || lon < -180 || lon > 180)
        return "the range filter's longitude is not a number from -180 to 180";
    if (!readDecimal(fields[2], km) || km <= 0)
        return "the range filter's distance is not a number of km above 0";
    return {};
}

} // namespace

std::string aprsIsCallProblem(std::string_view call)
{
    // Splits at the first dash: "N0CALL-10" gives "N0CALL" and "10". With no dash the base is the
    // whole text. "N0CALL-1-2" fails because its SSID would be "1-2".
    const auto dash = call.find('-');
    const std::string_view base = call.substr(0, dash);
    if (base.empty())
        return "a call sign is needed";
    if (base.size() > 9 || !allLettersOrDigits(base))
        return "a call sign is 1 to 9 letters or digits, optionally followed by -SSID";
    if (dash != std::string_view::npos) {
        const std::string_view ssid = call.substr(dash + 1);
        if (ssid.empty() || ssid.size() > 2 || !allLettersOrDigits(ssid))
            return "an SSID is 1 or 2 letters or digits after the '-'";
    }
    return {};
}

std::string aprsIsFilterWarning(int port, const AprsIsLogin& login)
{
    // The login is still usable in this case, which is why it gets a warning and not a problem.
    if (port != kAprsIsFilteredPort || !login.filter.empty())
        return {};
    return "no filter: port 14580 sends nothing but messages to " + login.call
        + "; give a filter, e.g. --filter r/51.5/-0.1/100 (everything within 100 km of "
          "51.5 N 0.1 W) or a Filter in Settings > Feeds";
}

std::string aprsIsFilterProblem(std::string_view filter)
{
    if (filter.empty())
        return "the filter is empty";
    // A carriage return or line feed would end the login line early. Bytes above 127 fail one of
    // the two tests whether char is signed or not.
    for (const char c : filter) {
        if (c < ' ' || c > '~')
            return "the filter holds a character that is not printable ASCII";
    }
    std::size_t at = 0;
    // The <= lets a trailing space show up as an empty last word: in "r/1/2/3 " the second word
    // starts at 8, the size, and is refused. Without one, at ends one past the size and the loop
    // stops.
    while (at <= filter.size()) {
        auto space = filter.find(' ', at);
        if (space == std::string_view::npos)
            space = filter.size();
        const std::string_view word = filter.substr(at, space - at);
        if (word.empty())
            return "the filter's words are separated by single spaces";
        // Only range filters are looked into; other words pass as they are.
        if (word.size() >= 2 && word[0] == 'r' && word[1] == '/') {
            if (std::string problem = rangeProblem(word); !problem.empty())
                return problem;
        }
        at = space + 1;
    }
    return {};
}

std::string aprsIsPasscodeProblem(std::string_view passcode)
{
    // Accepted before the digit test, which would refuse the minus sign.
    if (passcode == "-1")
        return {};
    if (passcode.empty() || passcode.size() > 5)
        return "a passcode is a number of 1 to 5 digits, or -1";
    for (const char c : passcode) {
        if (c < '0' || c > '9')
            return "a passcode is a number of 1 to 5 digits, or -1";
    }
    return {};
}

std::string aprsIsLoginLine(const AprsIsLogin& login)
{
    // Gives, for example, "user N0CALL pass -1 vers demo 1.0 filter r/51.5/-0.1/100". The filter
    // part is left out when empty, and CR LF ends the line.
    std::string line = "user " + login.call + " pass " + login.passcode + " vers " + login.software
        + " " + login.version;
    if (!login.filter.empty())
        line += " filter " + login.filter;
    line += "\r\n";
    return line;
}

std::optional<AprsIsLoginAnswer> parseAprsIsLoginAnswer(std::string_view line)
{
    constexpr std::string_view kStart = "# logresp ";
    // substr shortens its count to fit, so a line shorter than the prefix just compares unequal.
    if (line.substr(0, kStart.size()) != kStart)
        return std::nullopt;
    // "CALL verified, server NAME" or "CALL unverified, server NAME"
    std::string_view rest = line.substr(kStart.size());
    const auto space = rest.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    // Skips the call sign without comparing it with the one that logged in.
    rest = rest.substr(space + 1);
    AprsIsLoginAnswer answer;
    // The word ends at a comma or space, or at the end of the line, and must match in full. Any
    // other word means the line is not taken as an answer.
    const auto wordEnd = rest.find_first_of(", ");
    const std::string_view word = rest.substr(0, wordEnd);
    if (word == "verified")
        answer.verified = true;
    else if (word != "unverified")
        return std::nullopt;
    constexpr std::string_view kServer = "server ";
    // The server part is optional; without it the name stays empty and the answer still counts.
    if (const auto at = rest.find(kServer); at != std::string_view::npos) {
        std::string_view name = rest.substr(at + kServer.size());
        // Shown on a terminal: printable ASCII only, and not a screenful.
        std::size_t end = 0;
        // Stops at the first space, comma or unprintable byte, so "SRV1, more" gives "SRV1".
        while (end < name.size() && end < 64 && name[end] > ' ' && name[end] <= '~'
            && name[end] != ',')
            ++end;
        answer.server = std::string(name.substr(0, end));
    }
    return answer;
}

} // namespace relaywatch
