/*
 * Checks and splits packet lines of the form SOURCE>PATH:payload, and tells from the path whether
 * a packet came over the internet. splitTnc2Line only finds positions in the caller's text, while
 * parseTnc2Line builds on it and copies the pieces out. Nothing is kept between calls.
 */
#include "Tnc2Line.h"

#include <algorithm>

namespace relaywatch {

namespace {

// No AX.25 or APRS-IS address holds one, and a tab or line end in a call sign or relay name
// would split the station's row in the list file.
bool isControlByte(char byte)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20 without
    // this cast.
    const auto code = static_cast<unsigned char>(byte);
    return code < 0x20 || code == 0x7F;
}

} // namespace

// The first failed check names the kind, and later checks rely on positions found by earlier ones.
// For "N0CALL>APRS,TCPIP*:hello" mark is 6 and colon is 18; both are set only for a Packet.
Tnc2Split splitTnc2Line(std::string_view line)
{
    Tnc2Split result;
    if (line.empty()) {
        result.kind = Tnc2LineKind::Empty;
        return result;
    }
    if (line.front() == '#') {
        result.kind = Tnc2LineKind::Comment;
        return result;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
        result.kind = Tnc2LineKind::NoColon;
        return result;
    }
    // A ">" in the payload does not count: the address part ends at the first ":".
    const auto mark = line.substr(0, colon).find('>');
    if (mark == std::string_view::npos) {
        result.kind = Tnc2LineKind::NoSourceMark;
        return result;
    }
    if (mark == 0) {
        result.kind = Tnc2LineKind::EmptySource;
        return result;
    }
    // Only the bytes before the colon are tested; the payload may hold control bytes.
    if (std::any_of(line.begin(), line.begin() + colon, isControlByte)) {
        result.kind = Tnc2LineKind::ControlInAddress;
        return result;
    }
    if (line.substr(0, mark).find(' ') != std::string_view::npos) {
        result.kind = Tnc2LineKind::SpaceInSource;
        return result;
    }
    result.kind = Tnc2LineKind::Packet;
    result.mark = mark;
    result.colon = colon;
    return result;
}

Tnc2Line parseTnc2Line(std::string_view line)
{
    const Tnc2Split split = splitTnc2Line(line);
    Tnc2Line result;
    result.kind = split.kind;
    if (split.kind != Tnc2LineKind::Packet)
        return result;
    result.callsign.assign(line.substr(0, split.mark));
    // The header keeps its closing colon, 19 characters in the example above. Both strings are
    // copies, so the result may outlive line.
    result.header.assign(line.substr(0, split.colon + 1));
    return result;
}

const char* tnc2LineKindName(Tnc2LineKind kind)
{
    switch (kind) {
    case Tnc2LineKind::Packet:
        return "packet";
    case Tnc2LineKind::Empty:
        return "empty";
    case Tnc2LineKind::Comment:
        return "comment";
    case Tnc2LineKind::NoColon:
        return "no colon";
    case Tnc2LineKind::NoSourceMark:
        return "no source mark";
    case Tnc2LineKind::EmptySource:
        return "empty source";
    case Tnc2LineKind::ControlInAddress:
        return "control byte in address";
    case Tnc2LineKind::SpaceInSource:
        return "space in source call";
    }
    // Reached only by a value outside the enumerators listed.
    return "unknown";
}

// Expects the text before the colon: with the colon left on, a final "TCPIP*:" would not match.
// Without a ">" the path is empty and the answer is false.
bool cameThroughInternet(std::string_view addressPart)
{
    const auto mark = addressPart.find('>');
    std::string_view path
        = mark == std::string_view::npos ? std::string_view {} : addressPart.substr(mark + 1);
    while (!path.empty()) {
        const auto comma = path.find(',');
        std::string_view element = path.substr(0, comma);
        path = comma == std::string_view::npos ? std::string_view {} : path.substr(comma + 1);
        // A prefix test, so qAC and qAR both count; case matters.
        if (element.substr(0, 2) == "qA")
            return true;
        // The "*" marking a used path entry is cut off, so "TCPIP*" equals "TCPIP". The empty test
        // protects back() when two commas meet.
        if (!element.empty() && element.back() == '*')
            element.remove_suffix(1);
        if (element == "TCPIP" || element == "TCPXX")
            return true;
    }
    return false;
}

} // namespace relaywatch
