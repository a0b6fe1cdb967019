#pragma once

#include "aprs/Tnc2Line.h"
#include "feeds/HeardPacket.h"

#include <string>
#include <string_view>

namespace relaywatch {

// The header the host hands the add-on for a heard packet. From the internet: the TNC2 text up
// to and including its first ":", so the IGate at the end of the path ends in ":". Heard on
// the air: the address part without the ":", then " Port=" and the TNC port counted from 1
// ("TEST1>APRS,RLY1,RLY3*,TRACE7-7 Port=1"), so no digipeater looks like an IGate.
// REQUIRES: split is splitTnc2Line(tnc2) and its kind is Packet.
std::string hostHeader(
    std::string_view tnc2, const Tnc2Split& split, HeardPacket::Path path, int port);

// The same, written over header: a caller that keeps header between packets reuses its room,
// so a steady feed costs no allocation here.
void hostHeader(std::string& header, std::string_view tnc2, const Tnc2Split& split,
    HeardPacket::Path path, int port);

// The same made of the packet's own text: text, the TNC2 text split as split says, becomes its
// header in place, with no copy of the address part.
void makeHostHeader(std::string& text, const Tnc2Split& split, HeardPacket::Path path, int port);

} // namespace relaywatch
