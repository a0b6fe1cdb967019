// The double as an in-process automation server: its class factory and the DLL's entry points.
#include "tests/windows/hostdouble/DoubleLog.h"
#include "tests/windows/hostdouble/DoubleObjects.h"

#include <windows.h>

#include <guiddef.h>

namespace relaywatch {

// Set once, when the DLL is attached to the process.
HMODULE g_doubleModule = nullptr;

namespace {

// {33CFA0BD-2826-11D4-82E8-00C0DF464FC9}, the class the double stands in for.
constexpr GUID kApplicationClass
    = { 0x33CFA0BD, 0x2826, 0x11D4, { 0x82, 0xE8, 0x00, 0xC0, 0xDF, 0x46, 0x4F, 0xC9 } };

// Hands out applications to COM. There is a single static instance, so its reference counts are
// constants and it is never deleted.
class ApplicationFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is static: counting its references would change nothing.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // Never zero, so a caller does not take the factory for destroyed.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // "create" is a pseudo member: listing it among the failing members makes creation itself
        // fail, before an object exists.
        if (memberFails("create")) {
            recordLine("creating HostApplication refused on request");
            return E_FAIL;
        }
        // The reference held here covers the query and is given up after it. On success the
        // caller's reference from QueryInterface keeps the object; on failure the caller gets the
        // query's error code.
        auto* application = new DoubleApplication;
        const HRESULT hr = application->QueryInterface(iid, object);
        application->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

ApplicationFactory g_factory;

} // namespace

} // namespace relaywatch

using namespace relaywatch;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_doubleModule = module;
        // DllMain has no work for threads that start or end, so their notices are switched off.
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID iid, void** object)
{
    // Just the one class is served; for another the out pointer is cleared, if there is one,
    // before the refusal.
    if (!IsEqualCLSID(classId, kApplicationClass)) {
        if (object)
            *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return g_factory.QueryInterface(iid, object);
}

HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    // COM may unload the DLL on S_OK, so it is given only when no counted object is left whose
    // code lives here.
    return g_liveObjects == 0 ? S_OK : S_FALSE;
}

} // extern "C"
