#include "tests/windows/hostdouble/DoubleLog.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace relaywatch {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::set<std::string>& failingMembers()
{
    static std::set<std::string> members = [] {
        std::set<std::string> names;
        std::istringstream list(environment("HOSTDOUBLE_FAIL"));
        std::string name;
        while (std::getline(list, name, ','))
            if (!name.empty())
                names.insert(name);
        return names;
    }();
    return members;
}

BSTR wide(const std::string& text)
{
    std::wstring converted(text.begin(), text.end());
    return SysAllocStringLen(converted.data(), static_cast<UINT>(converted.size()));
}

} // namespace

void recordLine(const std::string& line)
{
    static const std::string path = environment("HOSTDOUBLE_RECORD");
    if (path.empty())
        return;
    if (std::FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

bool memberFails(const std::string& member)
{
    return failingMembers().count(member) != 0;
}

void makeMemberFail(const std::string& member)
{
    failingMembers().insert(member);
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
        exception->scode = E_FAIL;
        exception->bstrSource = wide("UIView32 double");
        exception->bstrDescription = wide(member + " refused on request");
    }
    return DISP_E_EXCEPTION;
}

} // namespace relaywatch
