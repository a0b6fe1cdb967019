#pragma once

#include "feeds/AprsIsLogin.h"
#include "feeds/FeedAddress.h"

#include <QString>

#include <string>

namespace relaywatch {

// The checks of what a user gives for a feed, shared by the command line and the Feeds dialog
// so both refuse the same things in the same words. Each returns what is wrong, or an empty
// text, and starts its message with field: the option ("--aprs-is") or the dialog's field
// ("Server"), then the value given.

// The baud rate of a serial TNC when none is given.
inline constexpr std::int32_t kDefaultBaud = 9600;

// "HOST:PORT" of an APRS-IS server or a KISS TNC over TCP.
QString checkHostPort(const QString& field, const QString& value, HostPort& address);
// "DEVICE" or "DEVICE:BAUD" of a serial TNC (kDefaultBaud unless given).
QString checkSerialDevice(const QString& field, const QString& value, SerialDevice& device);
// An APRS-IS call sign, upper-cased into call.
QString checkCall(const QString& field, const QString& value, std::string& call);
// An APRS-IS filter.
QString checkFilter(const QString& field, const QString& value, std::string& filter);
// Reads the passcode from the first line of the file at path (spaces trimmed). A message never
// holds the passcode.
QString readPasscodeFile(const QString& path, std::string& passcode);

} // namespace relaywatch
