#include "tests/windows/hostdouble/DoubleFactory.h"

#include "tests/windows/hostdouble/DoubleLog.h"
#include "tests/windows/hostdouble/DoubleObjects.h"
#include "tests/windows/hostdouble/DoubleScript.h"

namespace relaywatch {

HRESULT STDMETHODCALLTYPE DoubleFactory::QueryInterface(REFIID iid, void** object)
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

HRESULT STDMETHODCALLTYPE DoubleFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (m_oneApplication)
        if (DoubleApplication* running = DoubleApplication::current())
            return running->QueryInterface(iid, object);
    // Each new application starts from what the test has set up now.
    readEnvironment();
    clearArmedCommands();
    if (memberFails("create")) {
        recordLine("creating HostApplication refused on request");
        // Nothing was made: a local server started for this request has nothing to serve.
        if (g_liveObjects == 0 && g_lastObjectGone)
            g_lastObjectGone();
        return E_FAIL;
    }
    auto* application = new DoubleApplication;
    const HRESULT hr = application->QueryInterface(iid, object);
    application->Release();
    return hr;
}

} // namespace relaywatch
