// The double as an in-process automation server: the DLL's entry points.
#include "tests/windows/hostdouble/DoubleDispatch.h"
#include "tests/windows/hostdouble/DoubleFactory.h"

#include <windows.h>

namespace relaywatch {

HMODULE g_doubleModule = nullptr;

namespace {

// With false, each CreateInstance makes an application of its own.
DoubleFactory g_factory { false };

} // namespace

} // namespace relaywatch

using namespace relaywatch;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // Must be the DLL's handle: a null module would name the client's program, and
        // HostDouble.tlb would be looked for beside that.
        g_doubleModule = module;
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID iid, void** object)
{
    if (!IsEqualCLSID(classId, kDoubleApplicationClass)) {
        if (object)
            *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return g_factory.QueryInterface(iid, object);
}

HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    // Applications, maps and stations count here; their code is in this DLL, so it must stay
    // loaded while one lives.
    return g_liveObjects == 0 ? S_OK : S_FALSE;
}

} // extern "C"
