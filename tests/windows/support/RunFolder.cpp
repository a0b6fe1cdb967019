/*
 * Gives tests a folder for each run and simple whole-file reading and writing in binary mode, plus
 * access to fixture files by relative name.
 */
#include "tests/windows/support/RunFolder.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace relaywatch {

std::string makeRunFolder()
{
    // Atomic, so threads of one process get different numbers; the process id in the name keeps
    // processes apart.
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
    // "/src/data/a.txt" has become "Z:/src/data/a.txt" by now and ends as "Z:\src\data\a.txt".
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return readFile(path);
}

} // namespace relaywatch
