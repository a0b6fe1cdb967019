/*
 * Lets a test steer the host double and watch it. Settings travel one way through environment
 * variables, results come back through the record file, and HostDoubleCommander sends script lines
 * over COM while the double runs. Both waits pump this thread's messages, because a COM call into
 * a single-threaded apartment arrives as a message and would otherwise hang its caller. Settings
 * have to be made before the program that should inherit them starts.
 */
#include "tests/windows/support/HostDoubleControl.h"

#include <windows.h>

#include <oleauto.h>

#include <fstream>
#include <sstream>

namespace relaywatch {

namespace {

// {33CFA0BD-2826-11D4-82E8-00C0DF464FC9}, the host's application class.
constexpr GUID kApplicationClass
    = { 0x33CFA0BD, 0x2826, 0x11D4, { 0x82, 0xE8, 0x00, 0xC0, 0xDF, 0x46, 0x4F, 0xC9 } };

void setVariable(const char* name, const std::string& value)
{
    // A null value removes the variable, so a setting of an earlier test does not linger.
    SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
}

// Converts from the ANSI code page: the first call counts the units, the second fills the string.
// The caller owns the result; command frees it through VariantClear.
BSTR wideText(const std::string& bytes)
{
    const int length = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(units));
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text, units);
    return text;
}

} // namespace

void tellHostDouble(
    const std::string& record, const std::string& script, const std::string& failing)
{
    setVariable("HOSTDOUBLE_RECORD", record);
    setVariable("HOSTDOUBLE_SCRIPT", script);
    setVariable("HOSTDOUBLE_FAIL", failing);
}

std::vector<std::string> recordLines(const std::string& record)
{
    std::ifstream file(record, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        // Binary mode leaves the CR of a "\r\n" end in the line, so it is cut here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Reads the whole record again on each round and compares entire lines. The record is looked at
// before the clock, so a timeout of 0 still checks once.
bool waitForRecordLine(const std::string& record, const std::string& line, unsigned timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        for (const std::string& seen : recordLines(record))
            if (seen == line)
                return true;
        if (GetTickCount64() >= end)
            return false;
        // Sleeps 20 ms at most, less when a message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

bool waitForHostDoubleServerEnd(unsigned timeoutMs)
{
    // A mutex that cannot be opened is taken to mean that no server runs.
    const HANDLE running = OpenMutexW(SYNCHRONIZE, FALSE, L"RelaywatchHostDoubleServer");
    if (!running)
        return true;
    // The server holds the mutex until its process ends, which leaves it abandoned. This
    // thread's messages are pumped meanwhile: a server that ends may still call into this
    // apartment (releasing what it held of it).
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    bool ended = false;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        // Waits for just the time that is left, and with 0 once it is used up, so a stream of
        // messages does not extend the limit.
        const DWORD waited = MsgWaitForMultipleObjects(
            1, &running, FALSE, now >= end ? 0 : static_cast<DWORD>(end - now), QS_ALLINPUT);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0) {
            // The wait made this thread the owner, so ownership is given back before the handle is
            // closed.
            ReleaseMutex(running);
            ended = true;
            break;
        }
        // WAIT_OBJECT_0 + 1 means that messages are waiting; any other result here is a timeout or
        // an error and ends the wait with false.
        if (waited != WAIT_OBJECT_0 + 1)
            break;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    CloseHandle(running);
    return ended;
}

HostDoubleCommander::HostDoubleCommander()
{
    IDispatch* application = nullptr;
    // On failure m_application stays null, which ok() reports and command answers with false.
    if (SUCCEEDED(CoCreateInstance(kApplicationClass, nullptr, CLSCTX_ALL, IID_IDispatch,
            reinterpret_cast<void**>(&application))))
        m_application = application;
}

HostDoubleCommander::~HostDoubleCommander()
{
    release();
}

void HostDoubleCommander::release()
{
    if (m_application)
        m_application->Release();
    // Cleared so that the destructor does not release a second time after an explicit release.
    m_application = nullptr;
}

bool HostDoubleCommander::command(const std::string& line)
{
    if (!m_application)
        return false;
    // A writable array, because GetIDsOfNames takes non-const names.
    OLECHAR name[] = L"DoubleCommand";
    LPOLESTR names[] = { name };
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(m_application->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
        return false;
    VARIANTARG argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    argument.bstrVal = wideText(line);
    DISPPARAMS parameters {};
    parameters.rgvarg = &argument;
    parameters.cArgs = 1;
    // No result is asked for, so a refused command shows as a failed HRESULT.
    const HRESULT hr = m_application->Invoke(
        id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
    // Frees the BSTR that wideText allocated.
    VariantClear(&argument);
    return SUCCEEDED(hr);
}

} // namespace relaywatch
