#include "aprs/Tnc2Line.h"

#include "text/WordSearch.h"

#include <cstdint>

namespace relaywatch {

namespace {

// No AX.25 or APRS-IS address holds one, and a tab or line end in a call sign or relay name
// would split the station's row in the list file.
bool isControlByte(char byte)
{
    const auto code = static_cast<unsigned char>(byte);
    return code < 0x20 || code == 0x7F;
}

// One element of a path (the destination counts as one): a q construct, at its start or glued
// after a "*" ("TCPIP*qAS", the comma missing as some servers send it), or TCPIP or TCPXX
// alone or before a "*". A call that merely holds the letters ("TCPIPX") is a digipeater.
bool isInternetElement(std::string_view element)
{
    const auto starts
        = [element](std::string_view word) { return element.substr(0, word.size()) == word; };
    return starts("qA") || element == "TCPIP" || element == "TCPXX" || starts("TCPIP*")
        || starts("TCPXX*") || element.find("*qA") != std::string_view::npos;
}

} // namespace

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
    const char* const bytes = line.data();
    bool control = false;
    bool spaceInSource = false;
    for (std::size_t i = 0; i < mark; ++i) {
        control |= isControlByte(bytes[i]);
        spaceInSource |= bytes[i] == ' ';
    }
    // The path, eight bytes at a time: control bytes and commas are found in a word at once.
    bool internet = false;
    std::size_t elementStart = mark + 1;
    std::size_t at = mark + 1;
    const auto element = [&](std::size_t comma) {
        internet = internet || isInternetElement(line.substr(elementStart, comma - elementStart));
        elementStart = comma + 1;
    };
    for (; at + 8 <= colon; at += 8) {
        const std::uint64_t word = loadWord(bytes + at);
        control |= (bytesBelow(word, 0x20) | bytesEqual(word, 0x7F)) != 0;
        for (std::uint64_t commas = bytesEqual(word, ','); commas != 0; commas &= commas - 1)
            element(at + static_cast<std::size_t>(firstByteOf(commas)));
    }
    for (; at < colon; ++at) {
        control |= isControlByte(bytes[at]);
        if (bytes[at] == ',')
            element(at);
    }
    if (control) {
        result.kind = Tnc2LineKind::ControlInAddress;
        return result;
    }
    if (spaceInSource) {
        result.kind = Tnc2LineKind::SpaceInSource;
        return result;
    }
    result.kind = Tnc2LineKind::Packet;
    result.mark = mark;
    result.colon = colon;
    result.internet
        = internet || isInternetElement(line.substr(elementStart, colon - elementStart));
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
    return "unknown";
}

bool cameThroughInternet(std::string_view addressPart)
{
    const auto mark = addressPart.find('>');
    std::string_view path
        = mark == std::string_view::npos ? std::string_view {} : addressPart.substr(mark + 1);
    while (!path.empty()) {
        const auto comma = path.find(',');
        if (isInternetElement(path.substr(0, comma)))
            return true;
        path = comma == std::string_view::npos ? std::string_view {} : path.substr(comma + 1);
    }
    return false;
}

} // namespace relaywatch
