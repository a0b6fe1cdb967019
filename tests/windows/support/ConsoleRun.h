#pragma once

#include <string>
#include <vector>

namespace relaywatch {

// One run of rwatch-console against the host double, in a folder of its own.
struct ConsoleRun {
    unsigned long exitCode = 0;
    std::string out; // standard output, line ends as "\n"
    std::string err; // standard error, line ends as "\n"
    std::string record; // every call, event and connection the double saw, a line each
    std::string listFile; // rwatch.lst after the run; "(missing)" when there is none
};

// A new empty folder under the temporary folder.
std::string makeRunFolder();

// Writes bytes to folder\name.
void writeFile(const std::string& folder, const std::string& name, const std::string& bytes);
// The bytes of path; "(missing)" when it cannot be read.
std::string readFile(const std::string& path);

// Runs rwatch-console --folder folder with arguments, the double (in whichever form is
// registered) carrying out script and failing the members in fail (comma-separated) from the
// start. Waits at most a minute; a run that takes longer is ended and reported with exit code
// 999. An out-of-process double still ending from the run before is waited for first.
ConsoleRun runConsole(const std::string& folder, const std::vector<std::string>& arguments,
    const std::string& script, const std::string& fail = "");

// A fixture file of tests/data, by its path under that folder.
std::string testDataFile(const std::string& name);

} // namespace relaywatch
