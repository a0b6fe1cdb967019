/*
 * Runs the console program once against the host double and collects what it left behind.
 * runConsole writes the script, puts the double's settings into this process's environment, starts
 * the program with its output sent to files, waits, and reads the files back into a ConsoleRun.
 * The settings must be in place before the program starts, because it inherits the environment at
 * that moment. The folder and file helpers serve the tests directly as well.
 */
#include "tests/windows/support/ConsoleRun.h"

#include "tests/windows/support/DoubleRegistration.h"
#include "tests/windows/support/HostDoubleControl.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace relaywatch {

namespace {

// A console program's output with its CR LF line ends as "\n".
std::string textLines(std::string text)
{
    // A lone CR is kept: "a\r\nb\rc" becomes "a\nb\rc".
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines += text[i];
    return lines;
}

} // namespace

std::string makeRunFolder()
{
    // The process id separates test programs running side by side, the counter the runs within
    // one: the first folder of process 1234 ends in "rwatch-run-1234-1".
    static std::atomic<int> runs { 0 };
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "rwatch-run-"
        + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void writeFile(const std::string& folder, const std::string& name, const std::string& bytes)
{
    // Binary mode keeps the line ends exactly as given; an existing file is replaced.
    std::ofstream file(folder + "\\" + name, std::ios::binary | std::ios::trunc);
    file << bytes;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "(missing)";
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string testDataFile(const std::string& name)
{
    std::string path = RELAYWATCH_TEST_DATA "/" + name;
    // Under Wine the build's own paths are reached through drive Z:.
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return readFile(path);
}

ConsoleRun runConsole(const std::string& folder, const std::vector<std::string>& arguments,
    const std::string& script, const std::string& fail)
{
    const std::string record = folder + "\\record.txt";
    const std::string scriptFile = folder + "\\script.txt";
    writeFile(folder, "script.txt", script);
    // Without this a run that records nothing would show the record of an earlier run in the same
    // folder.
    DeleteFileA(record.c_str());
    // An out-of-process double of the run before keeps the settings it started with.
    waitForHostDoubleServerEnd(10000);
    tellHostDouble(record, scriptFile, fail);

    // The output handles must be inheritable, or the child could not use them as its standard
    // handles.
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    const std::string outPath = folder + "\\out.txt";
    const std::string errPath = folder + "\\err.txt";
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);

    // Quoted, so that a folder or an argument with spaces stays one argument.
    std::string command
        = "\"" + programFolder() + "\\rwatch-console.exe\" --folder \"" + folder + "\"";
    for (const std::string& argument : arguments)
        command += " \"" + argument + "\"";

    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process {};
    ConsoleRun run;
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
            &startup, &process)) {
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
            // 999 becomes the process's exit code and reaches run.exitCode through
            // GetExitCodeProcess below.
            TerminateProcess(process.hProcess, 999);
            // TerminateProcess returns before the process is gone; the exit code and the files are
            // read after its end.
            WaitForSingleObject(process.hProcess, 10000);
        }
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        // 998 stands for a program that could not be started.
        run.exitCode = 998;
    }
    CloseHandle(out);
    CloseHandle(err);
    run.out = textLines(readFile(outPath));
    run.err = textLines(readFile(errPath));
    run.record = readFile(record);
    run.listFile = readFile(folder + "\\rwatch.lst");
    return run;
}

} // namespace relaywatch
