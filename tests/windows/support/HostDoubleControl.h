#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>
#include <vector>

namespace relaywatch {

// What the host double is told, set in this process's environment: the double in this process
// reads it, and so does every program started from here and the double's local server that
// COM starts for them (under Wine it inherits the environment of the program that creates the
// host's object). record: the file the double writes every call, event and connection to;
// script: its command file (DoubleScript.h), carried out once BeaconNotify is true; failing:
// members that fail from the start, comma-separated. Empty texts unset them. Read again for
// each new application the double makes.
void tellHostDouble(
    const std::string& record, const std::string& script = "", const std::string& failing = "");

// The lines of a record file so far ("\n" or "\r\n" ends); none when it is missing.
std::vector<std::string> recordLines(const std::string& record);

// Waits, pumping this thread's messages, until the record holds line or timeoutMs pass.
bool waitForRecordLine(const std::string& record, const std::string& line, unsigned timeoutMs);

// Waits until the double's local server has ended (it ends once the last of its objects is
// released), at most timeoutMs; true when none runs. For a test that checks that an add-on let
// go of everything, and before the next test starts a server with other settings.
bool waitForHostDoubleServerEnd(unsigned timeoutMs);

// A test's own connection to the double's application, to command it while an add-on runs:
// with the out-of-process double it is the one application the local server runs, which every
// client (the add-on in its process, this test in its own) shares. Commands are script lines
// carried out at once: "beacon\tTEST1\tTEST1>APRS,RLY1*:\t0", "redrawn", "closing",
// "fail\tDrawText", "during\tDrawText\tbeacon\t..." (the next DrawText raises the beacon from
// inside the call). REQUIRES: COM initialised on this thread (single-threaded apartment).
class HostDoubleCommander {
public:
    // Reaches (out of process: starts, or joins) the double's application. ok() says whether
    // it did.
    HostDoubleCommander();
    HostDoubleCommander(const HostDoubleCommander&) = delete;
    HostDoubleCommander& operator=(const HostDoubleCommander&) = delete;
    ~HostDoubleCommander();

    bool ok() const { return m_application != nullptr; }
    // Carries out one command line; false when the double does not know it or cannot be
    // reached.
    bool command(const std::string& line);
    // Lets go of the application (as the destructor does).
    void release();

private:
    IDispatch* m_application = nullptr;
};

} // namespace relaywatch
