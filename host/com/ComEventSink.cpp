/*
 * Carries the host's COM events to the add-on's handlers. Names are first turned into member ids
 * through the event interface's type information, because a sink's handlers are keyed by id and
 * have to exist before the sink is advised. ComEventConnection then advises the sink to the host's
 * connection point, and the host calls Invoke, which copies the arguments and passes the event to
 * run, directly or through the deferral. Detaching empties the handler table, which both Invoke
 * and run consult, so an event can be dropped on arrival or after waiting.
 */
#include "host/com/ComEventSink.h"

#include "host/HostErrors.h"
#include "host/com/ComFailure.h"
#include "host/com/ComText.h"

#include "host/com/WindowsHeaders.h"

#include <algorithm>
#include <cwchar>
#include <memory>

namespace relaywatch {

namespace {

// The type library registered for an interface: HKEY_CLASSES_ROOT\Interface\{iid}\TypeLib
// holds the library's id and version.
ComRef<ITypeLib> registeredTypeLibrary(const IID& iid)
{
    // A GUID in registry form takes 38 characters with its braces, plus the terminator, so 40 is
    // enough here and for the library id below.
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
    // This text stays in place when the key has no Version value, so the library is then looked up
    // as version 1.0.
    wchar_t versionText[32] = L"1.0";
    // RegGetValueW takes the buffer's size in bytes and overwrites it with the length it read, so
    // it has to be set again for the second buffer.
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

// The event interface in library, as a dispatch interface: a dual interface's own type
// information describes its vtable, its dispatch side is the implemented type -1.
ComRef<ITypeInfo> eventInterfaceIn(ITypeLib* library, const IID& events)
{
    // A null library is accepted and gives an empty result, which lets callers pass on a failed
    // library lookup unchecked.
    ComRef<ITypeInfo> info;
    if (!library || FAILED(library->GetTypeInfoOfGuid(events, info.put())) || !info)
        return {};
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes)) || !attributes)
        return {};
    // The answer is worked out before ReleaseTypeAttr, since the attributes may not be read after
    // it.
    const bool dual
        = attributes->typekind == TKIND_INTERFACE && (attributes->wTypeFlags & TYPEFLAG_FDUAL);
    info->ReleaseTypeAttr(attributes);
    if (!dual)
        return info;
    HREFTYPE dispatchSide = 0;
    ComRef<ITypeInfo> dispatchInfo;
    if (SUCCEEDED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &dispatchSide))
        && SUCCEEDED(info->GetRefTypeInfo(dispatchSide, dispatchInfo.put())) && dispatchInfo)
        return dispatchInfo;
    // When the dispatch side cannot be reached, the vtable description is still returned; the
    // caller gets an empty reference only if the interface itself is not found.
    return info;
}

// The event interface's type information: from the type library registered for it, or else
// from the library that holds source's own type information (a proxy of the host's, when the
// host runs in a process of its own).
ComRef<ITypeInfo> eventTypeInfo(IDispatch* source, const IID& events)
{
    // A registered library that loads but does not contain the interface also leads on to the
    // second lookup, not just a missing registration.
    if (ComRef<ITypeInfo> info = eventInterfaceIn(registeredTypeLibrary(events).get(), events))
        return info;
    ComRef<ITypeInfo> own;
    ComRef<ITypeLib> library;
    UINT index = 0;
    if (SUCCEEDED(source->GetTypeInfo(0, LOCALE_USER_DEFAULT, own.put())) && own
        && SUCCEEDED(own->GetContainingTypeLib(library.put(), &index)) && library)
        return eventInterfaceIn(library.get(), events);
    return {};
}

// Every method of the interface with its member id, by name. Reads the function
// descriptions one by one (GetTypeAttr, GetFuncDesc, GetNames): unlike GetIDsOfNames they
// are carried across processes.
std::unordered_map<std::string, DISPID> methodIds(ITypeInfo* info)
{
    std::unordered_map<std::string, DISPID> ids;
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes)) || !attributes)
        return ids;
    const UINT count = attributes->cFuncs;
    info->ReleaseTypeAttr(attributes);
    for (UINT i = 0; i < count; ++i) {
        FUNCDESC* function = nullptr;
        // An unreadable function is skipped instead of failing the whole read. If it was one that
        // is needed, eventMemberIds reports its name as unknown.
        if (FAILED(info->GetFuncDesc(i, &function)) || !function)
            continue;
        const MEMBERID id = function->memid;
        info->ReleaseFuncDesc(function);
        BSTR name = nullptr;
        UINT found = 0;
        // GetNames lists the member's own name before those of its parameters, so room for one
        // name is enough. emplace keeps the first id if a name comes up again.
        if (SUCCEEDED(info->GetNames(id, &name, 1, &found)) && found == 1)
            ids.emplace(bytesFromBstr(name), id);
        SysFreeString(name);
    }
    return ids;
}

} // namespace

// Ids are returned in the order of names, so a caller may pair ids[0] with names[0]. One missing
// name throws, so a partial list is never returned.
std::vector<DISPID> eventMemberIds(IDispatch* source, const IID& events,
    const std::vector<std::string>& names, const std::string& objectName, EventDeferral* deferral)
{
    const EventDeferral::Scope call(deferral);
    const ComRef<ITypeInfo> info = eventTypeInfo(source, events);
    if (!info)
        throw HostCallFailed(objectName + " events: no type information for the event interface");
    const auto known = methodIds(info.get());
    std::vector<DISPID> ids;
    for (const std::string& name : names) {
        const auto found = known.find(name);
        if (found == known.end())
            throwHostCallFailed(objectName + "." + name, DISP_E_UNKNOWNNAME);
        ids.push_back(found->second);
    }
    return ids;
}

IDispatch* dispatchArgument(const DISPPARAMS& parameters, UINT index)
{
    // This check also keeps the reversed index below from wrapping around. With cArgs 3, index 0
    // reads rgvarg[2] and index 2 reads rgvarg[0]; index 3 returns nullptr here.
    if (index >= parameters.cArgs || !parameters.rgvarg)
        return nullptr;
    // DISPPARAMS holds the arguments last first.
    const VARIANT* argument = &parameters.rgvarg[parameters.cArgs - 1 - index];
    // Only one level is unwrapped; the variant found inside then goes through the same two object
    // checks.
    if (argument->vt == (VT_VARIANT | VT_BYREF) && argument->pvarVal)
        argument = argument->pvarVal;
    if (argument->vt == VT_DISPATCH)
        return argument->pdispVal;
    if (argument->vt == (VT_DISPATCH | VT_BYREF) && argument->ppdispVal)
        return *argument->ppdispVal;
    return nullptr;
}

EventArguments::EventArguments(const DISPPARAMS& parameters)
{
    const UINT count = parameters.rgvarg ? parameters.cArgs : 0;
    // Sized once, before m_parameters takes the address of the elements; growing the vector later
    // would leave rgvarg dangling.
    m_values.resize(count);
    for (UINT i = 0; i < count; ++i) {
        // VariantCopyInd clears its destination before copying, so each element must already be a
        // valid variant. If a copy fails, the element is left empty and the other arguments keep
        // their positions.
        VariantInit(&m_values[i]);
        // By value: what a by-reference argument points to may be gone once the event returns.
        if (FAILED(VariantCopyInd(&m_values[i], &parameters.rgvarg[i])))
            VariantInit(&m_values[i]);
    }
    if (parameters.rgdispidNamedArgs)
        m_named.assign(parameters.rgdispidNamedArgs,
            parameters.rgdispidNamedArgs + std::min(parameters.cNamedArgs, count));
    // m_parameters points into this object's own vectors, which is why the class cannot be copied.
    m_parameters.rgvarg = m_values.empty() ? nullptr : m_values.data();
    m_parameters.cArgs = count;
    m_parameters.rgdispidNamedArgs = m_named.empty() ? nullptr : m_named.data();
    m_parameters.cNamedArgs = static_cast<UINT>(m_named.size());
}

EventArguments::~EventArguments()
{
    for (VARIANT& value : m_values)
        VariantClear(&value);
}

ComRef<ComEventSink> ComEventSink::create(const IID& events,
    std::unordered_map<DISPID, Handler> handlers, FailureHandler onFailure, EventDeferral* deferral)
{
    // A new sink starts with a count of one; adopt takes over that reference, so there is no
    // AddRef here.
    return ComRef<ComEventSink>::adopt(
        new ComEventSink(events, std::move(handlers), std::move(onFailure), deferral));
}

ComEventSink::ComEventSink(const IID& events, std::unordered_map<DISPID, Handler> handlers,
    FailureHandler onFailure, EventDeferral* deferral)
    : m_events(events)
    , m_handlers(std::move(handlers))
    , m_onFailure(std::move(onFailure))
    , m_deferral(deferral)
{
}

HRESULT STDMETHODCALLTYPE ComEventSink::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // The event interface's own id is answered as well, since a connection point commonly asks its
    // sink for exactly that interface. The pointer given out is the IDispatch one in each case.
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
    // The count is kept in a local because m_references is gone once the object deletes itself.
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
    // Events without a handler are answered before any argument is copied, which also covers
    // everything that arrives after detach.
    if (m_handlers.find(id) == m_handlers.end())
        return S_OK;
    DISPPARAMS none {};
    // The event may run later, when the host's own reference to what it passed is gone.
    auto arguments = std::make_shared<EventArguments>(parameters ? *parameters : none);
    // The sink lives until the event has run, whenever that is.
    const ComRef<ComEventSink> self = ComRef<ComEventSink>::share(this);
    // The event carries the id and not the handler, so run looks it up afresh and notices a detach
    // in between. Both captured pointers are counted, keeping the sink and the argument copies
    // alive until the event is destroyed.
    EventDeferral::Event event = [self, id, arguments] { self->run(id, arguments->parameters()); };
    if (m_deferral)
        m_deferral->deliver(std::move(event));
    else
        event();
    return S_OK;
}

void ComEventSink::run(DISPID id, DISPPARAMS& parameters)
{
    // Detached since the event came: it is dropped.
    const auto handler = m_handlers.find(id);
    if (handler == m_handlers.end())
        return;
    // The sink may be detached, and the handler with it, while the handler runs.
    const Handler run = handler->second;
    // Without a deferral this runs inside the host's call to Invoke, and a C++ exception must not
    // cross that COM boundary. With no failure handler set, the exception is dropped.
    try {
        run(parameters);
    } catch (...) {
        if (m_onFailure)
            m_onFailure(std::current_exception());
    }
}

void ComEventConnection::connect(IDispatch* source, const IID& events, ComRef<ComEventSink> sink,
    const std::string& objectName, EventDeferral* deferral)
{
    const EventDeferral::Scope call(deferral);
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
    // The members are set only after Advise has succeeded, so a connect that throws leaves the
    // connection unconnected and disconnect has nothing to undo.
    m_point = std::move(point);
    m_sink = std::move(sink);
    m_cookie = cookie;
    m_deferral = deferral;
}

void ComEventConnection::disconnect() noexcept
{
    // Detaching comes first so that events raised during Unadvise, or still waiting, find no
    // handler. The sink object itself may live on while the host or a waiting event holds a
    // reference.
    if (m_sink)
        m_sink->detach();
    if (m_point) {
        const EventDeferral::Scope call(m_deferral);
        m_point->Unadvise(m_cookie);
    }
    // Clearing all four members makes a second disconnect do nothing, as when the destructor
    // follows an explicit call.
    m_point.reset();
    m_sink.reset();
    m_cookie = 0;
    m_deferral = nullptr;
}

} // namespace relaywatch
