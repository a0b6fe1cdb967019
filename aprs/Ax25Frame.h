#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace relaywatch {

// Why an AX.25 frame is not an APRS packet.
enum class Ax25Error {
    None,
    TooShort, // ends inside the address field, or before control and protocol id
    BadAddress, // a call sign character out of range, or an extension bit out of place
    TooManyDigipeaters, // more than kMaxAx25Digipeaters after the source
    NotUiFrame, // control is not UI (0x03, or 0x13 with the poll bit)
    NotAprsProtocol, // protocol id is not 0xF0 (no layer 3)
    TooLong, // over kMaxAx25FrameBytes
};

inline constexpr std::size_t kMaxAx25Digipeaters = 8;
inline constexpr std::size_t kMaxAx25FrameBytes = 1024;

// The text for reports: "too short", "bad address", ... ("" for None).
std::string_view ax25ErrorText(Ax25Error error) noexcept;

// Decodes one AX.25 UI frame as KISS hands it (no flags, no FCS) into TNC2 monitor text
// "SRC>DST,DIGI1,DIGI2*:information". A call is written CALL or CALL-SSID (SSID 0 not written);
// "*" follows the last digipeater whose H bit is set. The information field is copied byte for
// byte, line ends included.
// An address holds 1 to 6 upper-case letters or digits, then space padding to six characters;
// every character byte has its low bit clear, and only the last address has its extension bit set.
// tnc2 is cleared first and reuses its capacity; on an error it is left empty.
Ax25Error decodeAx25UiFrame(std::string_view frame, std::string& tnc2);

} // namespace relaywatch
