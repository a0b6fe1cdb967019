/*
 * Feeds scripted events and failures to the double's current application. startScript loads the
 * lines into a queue and starts a thread timer; each tick takes at most one line and passes it to
 * run, which raises an event, makes a member fail or arms a command. Armed lines wait in a second
 * queue per member until runArmedCommand takes them. The queues and the timer id are plain globals
 * without a lock, so calls belong on the thread whose message loop delivers the timer.
 */
#include "tests/windows/hostdouble/DoubleScript.h"

#include "tests/windows/hostdouble/DoubleLog.h"
#include "tests/windows/hostdouble/DoubleObjects.h"

#include <windows.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace relaywatch {

namespace {

std::deque<std::string> g_commands;
// Keyed by member name. The lines of one member run first in, first out.
std::map<std::string, std::deque<std::string>> g_armed;
UINT_PTR g_timer = 0;

// Splits at each tab and keeps empty fields, so "a<TAB><TAB>b" gives three. Even an empty line
// gives one field, which is why run may read parts[0] unchecked.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // For the last field tab is npos; the count is then larger than what is left, and substr
        // stops at the end of the line.
        parts.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return parts;
        start = tab + 1;
    }
}

// The fields after the first count ones, joined again.
std::string rest(const std::vector<std::string>& parts, std::size_t count)
{
    std::string text;
    for (std::size_t i = count; i < parts.size(); ++i)
        text += (i > count ? "\t" : "") + parts[i];
    return text;
}

// A known command with the wrong number of fields falls through to the unknown branch:
// "during<TAB>DrawText" has two fields where three are needed.
bool run(const std::string& line)
{
    DoubleApplication* application = DoubleApplication::current();
    const auto parts = fields(line);
    if (!application)
        return false;
    if (parts[0] == "during" && parts.size() >= 3) {
        g_armed[parts[1]].push_back(rest(parts, 2));
        recordLine("  armed during " + parts[1] + ": " + rest(parts, 2));
    } else if (parts[0] == "beacon" && parts.size() == 4)
        application->fireBeacon(parts[1], parts[2], std::strtol(parts[3].c_str(), nullptr, 10));
    else if (parts[0] == "closing")
        application->fireClosing();
    else if (parts[0] == "mapchanged")
        application->map().fire("MapHasChanged");
    else if (parts[0] == "redrawn")
        application->map().fire("MapRedrawn");
    else if (parts[0] == "fail" && parts.size() == 2)
        makeMemberFail(parts[1]);
    else {
        recordLine("unknown script command: " + line);
        return false;
    }
    return true;
}

void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_commands.empty()) {
        stopScript();
        return;
    }
    const std::string line = g_commands.front();
    // A test that drives the add-on from outside says when the script goes on.
    if (line.rfind("waitfile\t", 0) == 0
        && GetFileAttributesA(line.substr(9).c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    // Taken off before it runs, so a tick that arrives while run is still busy gets the next line,
    // not this one again.
    g_commands.pop_front();
    if (line.rfind("waitfile\t", 0) == 0)
        recordLine("script goes on after " + line.substr(9));
    else
        run(line);
}

} // namespace

void startScript()
{
    const std::string path = scriptPath();
    if (path.empty())
        return;
    std::ifstream script(path, std::ios::binary);
    // What an earlier application left of its script is not carried out for this one.
    g_commands.clear();
    std::string line;
    while (std::getline(script, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            g_commands.push_back(line);
    }
    // Without a window SetTimer ignores the id passed in and returns a new one, which KillTimer
    // needs later.
    g_timer = SetTimer(nullptr, 0, 10, tick);
}

void stopScript()
{
    if (g_timer)
        KillTimer(nullptr, g_timer);
    g_timer = 0;
}

void clearArmedCommands()
{
    g_armed.clear();
}

bool runCommand(const std::string& line)
{
    return run(line);
}

void runArmedCommand(const std::string& member)
{
    const auto armed = g_armed.find(member);
    if (armed == g_armed.end() || armed->second.empty())
        return;
    // Copied and removed before it runs: the command may call the same member again, and that
    // inner call must find the next armed line.
    const std::string line = armed->second.front();
    armed->second.pop_front();
    recordLine("  during " + member + ": " + line);
    run(line);
}

} // namespace relaywatch
