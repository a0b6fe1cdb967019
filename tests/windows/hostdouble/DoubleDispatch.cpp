/*
 * Serves automation calls by member name. Invoke turns a member id into its name through the type
 * information and hands it to invokeMember of the derived object, which can use checkAndRecord to
 * check the arguments, record the call, run an armed command and refuse on request. An object
 * starts with one reference, owned by its creator, and deletes itself when the count reaches zero.
 * Constructor and destructor keep g_liveObjects, so the end of the last object can end a server.
 */
#include "tests/windows/hostdouble/DoubleDispatch.h"

#include "tests/windows/hostdouble/ArgumentCheck.h"
#include "tests/windows/hostdouble/DoubleLog.h"
#include "tests/windows/hostdouble/DoubleScript.h"

#include <initguid.h>

#include "tests/windows/hostdouble/HostDouble.h"

namespace relaywatch {

long g_liveObjects = 0;
void (*g_lastObjectGone)() = nullptr;

ITypeLib* doubleTypeLibrary()
{
    // Loaded on first use and kept for the life of the process; a failed load is kept too and not
    // tried again.
    static ITypeLib* library = [] {
        ITypeLib* loaded = nullptr;
        if (SUCCEEDED(LoadRegTypeLib(LIBID_UIView32, 1, 0, LOCALE_NEUTRAL, &loaded)))
            return loaded;
        wchar_t path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(g_doubleModule, path, MAX_PATH);
        std::wstring file(path, length);
        // Keeps the directory with its separator: C:\t\Double.dll gives C:\t\HostDouble.tlb.
        file = file.substr(0, file.find_last_of(L"\\/") + 1) + L"HostDouble.tlb";
        // REGKIND_NONE loads the file without writing it to the registry.
        if (SUCCEEDED(LoadTypeLibEx(file.c_str(), REGKIND_NONE, &loaded)))
            return loaded;
        return static_cast<ITypeLib*>(nullptr);
    }();
    return library;
}

DoubleDispatch::DoubleDispatch(const IID& iid, std::string name)
    : m_name(std::move(name))
    , m_iid(iid)
{
    ++g_liveObjects;
    // Without type information m_info stays null; name lookup then answers E_NOTIMPL and Invoke
    // DISP_E_MEMBERNOTFOUND.
    if (ITypeLib* library = doubleTypeLibrary())
        library->GetTypeInfoOfGuid(iid, &m_info);
}

DoubleDispatch::~DoubleDispatch()
{
    if (m_info)
        m_info->Release();
    // Runs after the derived destructor. An application and its map count 2: releasing the map
    // leaves 1, and the application's own end reaches 0 and makes the call.
    if (--g_liveObjects == 0 && g_lastObjectGone)
        g_lastObjectGone();
}

HRESULT STDMETHODCALLTYPE DoubleDispatch::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, m_iid))
        *object = static_cast<IDispatch*>(this);
    else
        *object = otherInterface(iid);
    if (!*object)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE DoubleDispatch::AddRef()
{
    return ++m_references;
}

ULONG STDMETHODCALLTYPE DoubleDispatch::Release()
{
    const ULONG left = --m_references;
    if (left == 0) {
        // Called before delete because a virtual call from this destructor would no longer reach
        // the derived class.
        lastRelease();
        recordLine("released " + m_name);
        delete this;
    }
    return left;
}

HRESULT STDMETHODCALLTYPE DoubleDispatch::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = m_info ? 1 : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DoubleDispatch::GetTypeInfo(UINT index, LCID, ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    if (!m_info)
        return E_NOTIMPL;
    m_info->AddRef();
    *info = m_info;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DoubleDispatch::GetIDsOfNames(
    REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!m_info)
        return E_NOTIMPL;
    // names[0] is the member; further names would be its parameters, so the first alone is
    // recorded.
    const HRESULT hr = DispGetIDsOfNames(m_info, names, count, ids);
    if (FAILED(hr) && count > 0)
        recordLine("unknown name " + m_name + "." + ansiText(names[0]));
    return hr;
}

HRESULT STDMETHODCALLTYPE DoubleDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags,
    DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception, UINT*)
{
    BSTR name = nullptr;
    UINT found = 0;
    // Room for one name yields the member's name without those of its parameters.
    if (!m_info || FAILED(m_info->GetNames(id, &name, 1, &found)) || found == 0) {
        recordLine("unknown member id " + std::to_string(id) + " on " + m_name);
        return DISP_E_MEMBERNOTFOUND;
    }
    const std::string member = ansiText(name);
    SysFreeString(name);
    DISPPARAMS none {};
    if (result)
        VariantInit(result);
    return invokeMember(member, flags, parameters ? *parameters : none, result, exception);
}

HRESULT DoubleDispatch::checkAndRecord(const std::string& member, const std::string& how,
    DISPPARAMS& parameters, const std::vector<std::string>& expected, EXCEPINFO* exception)
{
    std::string described;
    const std::string problem = checkArguments(parameters, expected, described);
    recordLine(m_name + "." + member + how + "(" + described + ")");
    if (!problem.empty()) {
        recordLine("  TYPE ERROR: " + problem);
        return DISP_E_TYPEMISMATCH;
    }
    // Whatever the test has the double do from inside this call, as a host may.
    runArmedCommand(member);
    // Asked after the armed command, so a failure set during that command already applies to this
    // call.
    if (memberFails(member))
        return refuseCall(member, exception);
    return S_OK;
}

} // namespace relaywatch
