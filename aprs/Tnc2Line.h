#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace relaywatch {

// What a TNC2 monitor line turned out to be.
enum class Tnc2LineKind {
    Packet, // SRC>DST,PATH:payload
    Empty, // nothing at all
    Comment, // starts with "#": a comment or an APRS-IS server line
    NoColon, // no ":" anywhere, so no header can be cut
    NoSourceMark, // no ">" before the first ":"
    EmptySource, // ">" is the first character: no source call
    ControlInAddress, // a control byte (tab, NUL, ...) before the first ":"
    SpaceInSource, // a space in the source call: no AX.25 or APRS-IS call holds one
};
inline constexpr std::size_t kTnc2LineKinds = 8;
static_assert(static_cast<std::size_t>(Tnc2LineKind::SpaceInSource) + 1 == kTnc2LineKinds);

// One TNC2 monitor line, read as the host reports a beacon.
struct Tnc2Line {
    Tnc2LineKind kind = Tnc2LineKind::Empty;
    // The source call: the bytes before the first ">". Empty unless kind is Packet.
    std::string callsign;
    // The line up to and including its first ":". Empty unless kind is Packet.
    std::string header;
};

// Where a monitor line's parts end, found without copying a byte.
struct Tnc2Split {
    Tnc2LineKind kind = Tnc2LineKind::Empty;
    // Offset of the first ">" (the end of the source call) and of the first ":" (the end of
    // the address part). Meaningful only when kind is Packet.
    std::size_t mark = 0;
    std::size_t colon = 0;
    // The address part shows that the packet came through the internet (cameThroughInternet).
    // Meaningful only when kind is Packet.
    bool internet = false;
};

// Checks one monitor line without its line end; any bytes and any length are accepted. The
// address part is read in one pass for every check and the internet test together.
Tnc2Split splitTnc2Line(std::string_view line);

// Reads one monitor line without its line end. Bytes are kept exactly as they are; any bytes
// and any length are accepted, a line that is not a packet comes back with the reason.
Tnc2Line parseTnc2Line(std::string_view line);

// A short English name for kind, for summaries ("comment", "no colon", ...).
const char* tnc2LineKindName(Tnc2LineKind kind);

// True when a packet's address part (the text before its first ":") shows that it came
// through the internet: a path element starting with "qA" (a q construct) or holding one after
// a "*" ("TCPIP*qAS"), or TCPIP or TCPXX alone or before a "*".
bool cameThroughInternet(std::string_view addressPart);

} // namespace relaywatch
