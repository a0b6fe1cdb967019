// The double as an out-of-process automation server (LocalServer32), in a process of its own
// as the real host application is: COM starts it with -Embedding when a client creates the
// application; it serves the one application on its message loop, where the events it raises
// start from, and ends once the last of its objects is released. While it runs it owns the
// mutex "RelaywatchHostDoubleServer", so a test can wait for it to end
// (waitForHostDoubleServerEnd, HostDoubleControl.h).
#include "tests/windows/hostdouble/DoubleDispatch.h"
#include "tests/windows/hostdouble/DoubleFactory.h"
#include "tests/windows/hostdouble/DoubleLog.h"

#include <windows.h>

#include <objbase.h>

#include <utility>

namespace relaywatch {

HMODULE g_doubleModule = nullptr;

} // namespace relaywatch

using namespace relaywatch;

namespace {

DWORD g_thread = 0;
DWORD g_cookie = 0;

void CALLBACK quitWhenIdle(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    PostThreadMessageW(g_thread, WM_QUIT, 0, 0);
}

// The last object is gone: from now on a client that creates the application starts a new
// server, and this one ends once the answer to the call under way has gone out.
void endServer()
{
    if (!g_cookie)
        return;
    CoRevokeClassObject(std::exchange(g_cookie, 0));
    SetTimer(nullptr, 0, 100, quitWhenIdle);
}

} // namespace

int main()
{
    g_doubleModule = GetModuleHandleW(nullptr);
    g_thread = GetCurrentThreadId();
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    const HANDLE running = CreateMutexW(nullptr, TRUE, L"RelaywatchHostDoubleServer");
    static DoubleFactory factory { true };
    const HRESULT hr = CoRegisterClassObject(
        kDoubleApplicationClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &g_cookie);
    if (FAILED(hr)) {
        recordLine("the local server cannot register its class");
        CoUninitialize();
        return 1;
    }
    g_lastObjectGone = endServer;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (g_cookie)
        CoRevokeClassObject(g_cookie);
    CoUninitialize();
    // The mutex is left to the end of the process: a test waiting for it goes on only once
    // nothing of this server (its pipe for the class among it) is left for a new client to
    // reach.
    static_cast<void>(running);
    return 0;
}
