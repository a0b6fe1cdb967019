#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>

namespace relaywatch {

// What the host double is told through its environment, and where it writes down what it saw.
//   HOSTDOUBLE_RECORD  file that gets one line for every call, event and connection, in order
//   HOSTDOUBLE_SCRIPT  file of commands the double carries out once BeaconNotify is true
//   HOSTDOUBLE_FAIL    member names, separated by commas, that fail from the start
// Names not set mean: record nothing, no script, nothing fails. They are read when the double
// starts and again for each new application it makes (readEnvironment).

// Reads the variables again: "fail" commands carried out before are forgotten.
void readEnvironment();

// Appends line and a line end to the record file, flushed at once so that nothing is lost
// when the program under test ends abruptly.
void recordLine(const std::string& line);

// True when member has been told to fail (from the start, or by a "fail" command since).
bool memberFails(const std::string& member);
// From now on member fails.
void makeMemberFail(const std::string& member);

// The script file's path; empty when none was given.
std::string scriptPath();

// Fills exception for a call to member that the double refuses; returns DISP_E_EXCEPTION.
HRESULT refuseCall(const std::string& member, EXCEPINFO* exception);

} // namespace relaywatch
