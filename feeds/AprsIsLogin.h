#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace relaywatch {

// Where the passcode came from, for the state text; the passcode itself is never shown.
enum class PasscodeSource { None, Environment, File };

// What the APRS-IS login needs. The passcode is a secret: it goes into the login line and
// nowhere else.
struct AprsIsLogin {
    std::string call; // upper case, validated by aprsIsCallProblem
    std::string passcode = "-1"; // "-1": receive-only
    std::string software; // "Relaywatch"
    std::string version; // "1.0.0"
    std::string filter; // empty: no filter; validated by aprsIsFilterProblem
};

// Why call cannot log in to APRS-IS, or empty when it can: 1 to 9 letters or digits, then
// optionally "-" and an SSID of 1 or 2 letters or digits. Case does not matter.
std::string aprsIsCallProblem(std::string_view call);

// Why filter cannot go into a login line, or empty when it can: printable ASCII only (a CR or
// LF would end the login line early and send the rest as a line of its own), words separated
// by single spaces. A range word "r/LAT/LON/KM" must have a latitude within +-90, a longitude
// within +-180 and a distance above 0. Other filter words go to the server as they are.
std::string aprsIsFilterProblem(std::string_view filter);

// Why passcode is not one, or empty: "-1" or 1 to 5 digits.
std::string aprsIsPasscodeProblem(std::string_view passcode);

// The port APRS-IS servers filter on: without a filter a login there hears nothing but the
// messages sent to its call.
inline constexpr int kAprsIsFilteredPort = 14580;

// One line for a login on port that will hear next to nothing (the filtered port without a
// filter): what will come, and how to give a filter. Empty when the login is fine.
std::string aprsIsFilterWarning(int port, const AprsIsLogin& login);

// "user CALL pass PASSCODE vers SOFTWARE VERSION[ filter FILTER]" with CR LF.
// REQUIRES: call, passcode and filter passed the checks above.
std::string aprsIsLoginLine(const AprsIsLogin& login);

// The server's answer to a login: "# logresp CALL verified, server NAME".
struct AprsIsLoginAnswer {
    bool verified = false;
    std::string server; // empty when the line names none
};

// Reads a server line; nothing unless it is a logresp line with "verified" or "unverified".
std::optional<AprsIsLoginAnswer> parseAprsIsLoginAnswer(std::string_view line);

} // namespace relaywatch
