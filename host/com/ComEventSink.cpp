#include "host/com/ComEventSink.h"

#include "host/HostErrors.h"
#include "host/com/ComFailure.h"
#include "host/com/ComText.h"

#include "host/com/WindowsHeaders.h"

#include <cwchar>

namespace relaywatch {

namespace {

// The type library registered for an interface: HKEY_CLASSES_ROOT\Interface\{iid}\TypeLib
// holds the library's id and version.
ComRef<ITypeLib> registeredTypeLibrary(const IID& iid)
{
    wchar_t iidText[40];
    if (!StringFromGUID2(iid, iidText, 40))
        return {};
    const std::wstring key = std::wstring(L"Interface\\") + iidText + L"\\TypeLib";
    wchar_t libraryText[40] = {};
    DWORD size = sizeof libraryText;
    if (RegGetValueW(
            HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, libraryText, &size)
        != ERROR_SUCCESS)
        return {};
    wchar_t versionText[32] = L"1.0";
    size = sizeof versionText;
    RegGetValueW(
        HKEY_CLASSES_ROOT, key.c_str(), L"Version", RRF_RT_REG_SZ, nullptr, versionText, &size);
    GUID library;
    if (FAILED(CLSIDFromString(libraryText, &library)))
        return {};
    unsigned major = 1, minor = 0;
    std::swscanf(versionText, L"%u.%u", &major, &minor);
    ComRef<ITypeLib> found;
    if (FAILED(LoadRegTypeLib(library, static_cast<WORD>(major), static_cast<WORD>(minor),
            LOCALE_USER_DEFAULT, found.put())))
        return {};
    return found;
}

ComRef<ITypeInfo> eventTypeInfo(IDispatch* source, const IID& events)
{
    ComRef<ITypeInfo> own;
    ComRef<ITypeLib> library;
    UINT index = 0;
    if (SUCCEEDED(source->GetTypeInfo(0, LOCALE_USER_DEFAULT, own.put())) && own
        && SUCCEEDED(own->GetContainingTypeLib(library.put(), &index)) && library) {
        ComRef<ITypeInfo> info;
        if (SUCCEEDED(library->GetTypeInfoOfGuid(events, info.put())) && info)
            return info;
    }
    library = registeredTypeLibrary(events);
    ComRef<ITypeInfo> info;
    if (library && SUCCEEDED(library->GetTypeInfoOfGuid(events, info.put())) && info)
        return info;
    return {};
}

} // namespace

std::vector<DISPID> eventMemberIds(IDispatch* source, const IID& events,
    const std::vector<std::string>& names, const std::string& objectName)
{
    const ComRef<ITypeInfo> info = eventTypeInfo(source, events);
    if (!info)
        throw HostCallFailed(objectName + " events: no type information for the event interface");
    std::vector<DISPID> ids;
    for (const std::string& name : names) {
        const ComBstr wide { std::string_view(name) };
        LPOLESTR nameList[] = { wide.get() };
        DISPID id = DISPID_UNKNOWN;
        const HRESULT hr = info->GetIDsOfNames(nameList, 1, &id);
        if (FAILED(hr))
            throwHostCallFailed(objectName + "." + name, hr);
        ids.push_back(id);
    }
    return ids;
}

IDispatch* dispatchArgument(const DISPPARAMS& parameters, UINT index)
{
    if (index >= parameters.cArgs || !parameters.rgvarg)
        return nullptr;
    // DISPPARAMS holds the arguments last first.
    const VARIANT* argument = &parameters.rgvarg[parameters.cArgs - 1 - index];
    if (argument->vt == (VT_VARIANT | VT_BYREF) && argument->pvarVal)
        argument = argument->pvarVal;
    if (argument->vt == VT_DISPATCH)
        return argument->pdispVal;
    if (argument->vt == (VT_DISPATCH | VT_BYREF) && argument->ppdispVal)
        return *argument->ppdispVal;
    return nullptr;
}

ComRef<ComEventSink> ComEventSink::create(
    const IID& events, std::unordered_map<DISPID, Handler> handlers, FailureHandler onFailure)
{
    return ComRef<ComEventSink>::adopt(
        new ComEventSink(events, std::move(handlers), std::move(onFailure)));
}

ComEventSink::ComEventSink(
    const IID& events, std::unordered_map<DISPID, Handler> handlers, FailureHandler onFailure)
    : m_events(events)
    , m_handlers(std::move(handlers))
    , m_onFailure(std::move(onFailure))
{
}

HRESULT STDMETHODCALLTYPE ComEventSink::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)
        || IsEqualIID(iid, m_events)) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ComEventSink::AddRef()
{
    return ++m_references;
}

ULONG STDMETHODCALLTYPE ComEventSink::Release()
{
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE ComEventSink::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ComEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ComEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ComEventSink::Invoke(
    DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*, UINT*)
{
    const auto handler = m_handlers.find(id);
    if (handler == m_handlers.end())
        return S_OK;
    DISPPARAMS none {};
    // The sink may be detached, and the handler with it, while the handler runs.
    const Handler run = handler->second;
    // A handler may end the connection while it runs: keep the sink alive until it returns.
    AddRef();
    try {
        run(parameters ? *parameters : none);
    } catch (...) {
        if (m_onFailure)
            m_onFailure(std::current_exception());
    }
    Release();
    return S_OK;
}

void ComEventConnection::connect(
    IDispatch* source, const IID& events, ComRef<ComEventSink> sink, const std::string& objectName)
{
    ComRef<IConnectionPointContainer> container;
    HRESULT hr = source->QueryInterface(
        IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put()));
    if (FAILED(hr))
        throwHostCallFailed(objectName + " events", hr);
    ComRef<IConnectionPoint> point;
    hr = container->FindConnectionPoint(events, point.put());
    if (FAILED(hr))
        throwHostCallFailed(objectName + " events", hr);
    DWORD cookie = 0;
    hr = point->Advise(static_cast<IDispatch*>(sink.get()), &cookie);
    if (FAILED(hr))
        throwHostCallFailed(objectName + " events", hr);
    m_point = std::move(point);
    m_sink = std::move(sink);
    m_cookie = cookie;
}

void ComEventConnection::disconnect() noexcept
{
    if (m_sink)
        m_sink->detach();
    if (m_point)
        m_point->Unadvise(m_cookie);
    m_point.reset();
    m_sink.reset();
    m_cookie = 0;
}

} // namespace relaywatch
