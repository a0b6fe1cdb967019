/*
 * Holds the double's settings in one process-wide object, read from the environment on first use
 * and replaced as a whole by readEnvironment. Recording and failure checks consult that object at
 * each call, so a change takes effect at once. The script path is instead read afresh whenever it
 * is asked for.
 */
#include "tests/windows/hostdouble/DoubleLog.h"

#include <windows.h>

#include <cstdio>
#include <set>
#include <sstream>

namespace relaywatch {

namespace {

// The process's environment as it is now (the C runtime's copy may be older: a test sets the
// variables for an in-process double after this DLL's runtime started).
std::string environment(const char* name)
{
    char value[MAX_PATH * 2];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    // On success length excludes the terminator; for a value too long it is the size needed. With
    // 520 bytes, 519 characters fit, while 520 report 521 and give an empty string.
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

struct Settings {
    std::string record;
    std::set<std::string> failing;
};

Settings readSettings()
{
    Settings settings;
    settings.record = environment("HOSTDOUBLE_RECORD");
    std::istringstream list(environment("HOSTDOUBLE_FAIL"));
    std::string name;
    // "DrawText,,Map" yields two names; blanks around a name are kept and would stop it from
    // matching.
    while (std::getline(list, name, ','))
        if (!name.empty())
            settings.failing.insert(name);
    return settings;
}

Settings& settings()
{
    static Settings current = readSettings();
    return current;
}

BSTR wide(const std::string& text)
{
    // Widens byte by byte, which suits ASCII text.
    std::wstring converted(text.begin(), text.end());
    return SysAllocStringLen(converted.data(), static_cast<UINT>(converted.size()));
}

} // namespace

void readEnvironment()
{
    settings() = readSettings();
}

void recordLine(const std::string& line)
{
    const std::string& path = settings().record;
    if (path.empty())
        return;
    // Binary mode keeps the line end a bare \n. A file that cannot be opened drops the line
    // without failing the call being recorded.
    if (std::FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

bool memberFails(const std::string& member)
{
    return settings().failing.count(member) != 0;
}

void makeMemberFail(const std::string& member)
{
    settings().failing.insert(member);
}

std::string scriptPath()
{
    return environment("HOSTDOUBLE_SCRIPT");
}

HRESULT refuseCall(const std::string& member, EXCEPINFO* exception)
{
    recordLine("  refused " + member);
    if (exception) {
        *exception = EXCEPINFO {};
        // wCode stays 0, since an EXCEPINFO carries either wCode or scode. The strings pass to the
        // caller, who frees them.
        exception->scode = E_FAIL;
        exception->bstrSource = wide("UIView32 double");
        exception->bstrDescription = wide(member + " refused on request");
    }
    return DISP_E_EXCEPTION;
}

} // namespace relaywatch
