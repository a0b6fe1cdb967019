/*
 * Plays the host application's objects: an application that owns one map, and a station made for
 * each beacon it fires. Calls come in through DoubleDispatch::Invoke to invokeMember, which tests
 * how the member was used, lets checkAndRecord judge the arguments and then fills the result.
 * Events go the other way: the id is looked up by name in the type library and the object's
 * connection point calls the sinks. The first BeaconNotify set to true starts the script, and the
 * application's last release stops it.
 */
#include "tests/windows/hostdouble/DoubleObjects.h"

#include "tests/windows/hostdouble/ArgumentCheck.h"
#include "tests/windows/hostdouble/DoubleLog.h"
#include "tests/windows/hostdouble/DoubleScript.h"

#include "tests/windows/hostdouble/HostDouble.h"

#include <windows.h>

namespace relaywatch {

namespace {

// Set by the constructor and cleared in lastRelease; holds no reference, so it does not keep the
// application alive.
DoubleApplication* g_application = nullptr;

// Converts from the ANSI code page: the first call measures, the second fills. The length is
// passed explicitly, so no terminator is counted; SysAllocStringLen adds its own. Whoever receives
// the BSTR frees it.
BSTR ansiBstr(const std::string& bytes)
{
    const int length = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(units));
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text, units);
    return text;
}

// The member id of an event, from the event interface's type information.
DISPID eventId(const IID& events, const wchar_t* name)
{
    ITypeLib* library = doubleTypeLibrary();
    ITypeInfo* info = nullptr;
    // Stays DISPID_UNKNOWN when the library or the event interface cannot be found.
    DISPID id = DISPID_UNKNOWN;
    if (library && SUCCEEDED(library->GetTypeInfoOfGuid(events, &info))) {
        LPOLESTR names[] = { const_cast<LPOLESTR>(name) };
        info->GetIDsOfNames(names, 1, &id);
        info->Release();
    }
    return id;
}

// Tests the one bit, because late-bound clients may send DISPATCH_METHOD together with
// DISPATCH_PROPERTYGET.
bool isGet(WORD flags)
{
    return flags & DISPATCH_PROPERTYGET;
}

} // namespace

DoubleStation::DoubleStation(std::string callsign, std::string header, long admit)
    : DoubleDispatch(DIID_HostStation, "HostStation")
    , m_callsign(std::move(callsign))
    , m_header(std::move(header))
    , m_admit(admit)
{
}

HRESULT DoubleStation::invokeMember(const std::string& member, WORD flags, DISPPARAMS& parameters,
    VARIANT* result, EXCEPINFO* exception)
{
    if (!isGet(flags) || !result) {
        recordLine("HostStation." + member + " called without reading it");
        return DISP_E_MEMBERNOTFOUND;
    }
    // The empty list means that a read takes no arguments.
    const HRESULT hr = checkAndRecord(member, " get", parameters, {}, exception);
    if (hr != S_OK)
        return hr;
    if (member == "Admit") {
        result->vt = VT_I4;
        result->lVal = m_admit;
    } else {
        // Members other than Admit and Callsign are answered with the header.
        result->vt = VT_BSTR;
        result->bstrVal = ansiBstr(member == "Callsign" ? m_callsign : m_header);
    }
    return S_OK;
}

// The map owns the point's first reference. The point does not reference the map in return, so no
// cycle keeps the two alive.
DoubleMap::DoubleMap()
    : DoubleDispatch(DIID_HostMap, "HostMap")
    , m_events(new DoubleConnectionPoint(DIID_HostMapEvents, "HostMapEvents", this))
{
}

DoubleMap::~DoubleMap()
{
    // A client may still hold the point through its own reference, so the sinks are dropped here
    // and not left to the point's end.
    m_events->dropSinks();
    m_events->Release();
}

void* DoubleMap::otherInterface(REFIID iid)
{
    // The cast is needed before the pointer becomes void*: this base lies at another address than
    // the IDispatch base.
    return IsEqualIID(iid, IID_IConnectionPointContainer)
        ? static_cast<IConnectionPointContainer*>(this)
        : nullptr;
}

HRESULT STDMETHODCALLTYPE DoubleMap::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    if (points)
        *points = nullptr;
    // Clients have to ask for the event interface by its id through FindConnectionPoint.
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE DoubleMap::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (!IsEqualIID(iid, m_events->events()))
        return CONNECT_E_NOCONNECTION;
    // This reference belongs to the caller.
    m_events->AddRef();
    *point = m_events;
    return S_OK;
}

void DoubleMap::fire(const std::string& event)
{
    recordLine("event " + event);
    // A name other than "MapHasChanged" is sent with the id of MapRedrawn.
    const DISPID id
        = eventId(DIID_HostMapEvents, event == "MapHasChanged" ? L"MapHasChanged" : L"MapRedrawn");
    DISPPARAMS none {};
    // A sink may release the map while it handles the event; this reference keeps the map and
    // m_events alive until fire returns.
    AddRef();
    m_events->fire(id, event, none);
    Release();
}

HRESULT DoubleMap::invokeMember(
    const std::string& member, WORD flags, DISPPARAMS& parameters, VARIANT*, EXCEPINFO* exception)
{
    if (!(flags & DISPATCH_METHOD)) {
        recordLine("HostMap." + member + " not called as a method");
        return DISP_E_MEMBERNOTFOUND;
    }
    // The list describes the arguments one by one: ten for DrawText, six for DrawLine and a single
    // one for what remains.
    if (member == "DrawText")
        return checkAndRecord(member, "", parameters,
            { "&BSTR", "&R4", "&R4", "&I4", "&VARIANT:BSTR", "&VARIANT:I2", "&VARIANT:BOOL",
                "&VARIANT:BOOL", "&VARIANT:BOOL", "&VARIANT:BOOL" },
            exception);
    if (member == "DrawLine")
        return checkAndRecord(
            member, "", parameters, { "&R4", "&R4", "&R4", "&R4", "&I4", "&I4" }, exception);
    return checkAndRecord(member, "", parameters, { "&I4" }, exception);
}

DoubleApplication::DoubleApplication()
    : DoubleDispatch(DIID_HostApplication, "HostApplication")
    , m_events(new DoubleConnectionPoint(DIID_HostApplicationEvents, "HostApplicationEvents", this))
    , m_map(new DoubleMap)
{
    // The newest application becomes the current one, even if an earlier one is still held.
    g_application = this;
    recordLine("created HostApplication");
}

DoubleApplication::~DoubleApplication()
{
    // The map is not released here, as lastRelease has already done so.
    m_events->dropSinks();
    m_events->Release();
}

void DoubleApplication::lastRelease()
{
    // Stopped first, so the script does not go on while the application is being taken down.
    stopScript();
    // A later application may have taken the place meanwhile; its pointer must stay.
    if (g_application == this)
        g_application = nullptr;
    // The map goes with the application; a client that still holds it keeps it alive.
    m_map->Release();
}

// Adds no reference; DoubleFactory gets one for its client through QueryInterface.
DoubleApplication* DoubleApplication::current()
{
    return g_application;
}

void* DoubleApplication::otherInterface(REFIID iid)
{
    return IsEqualIID(iid, IID_IConnectionPointContainer)
        ? static_cast<IConnectionPointContainer*>(this)
        : nullptr;
}

HRESULT STDMETHODCALLTYPE DoubleApplication::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    if (points)
        *points = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE DoubleApplication::FindConnectionPoint(
    REFIID iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (!IsEqualIID(iid, m_events->events()))
        return CONNECT_E_NOCONNECTION;
    m_events->AddRef();
    *point = m_events;
    return S_OK;
}

HRESULT DoubleApplication::invokeMember(const std::string& member, WORD flags,
    DISPPARAMS& parameters, VARIANT* result, EXCEPINFO* exception)
{
    if (member == "ShowMap")
        return checkAndRecord(member, "", parameters, {}, exception);
    if (member == "DoubleCommand") {
        // The test's own line into the double, not a call of the add-on's: not recorded.
        if (parameters.cArgs != 1 || parameters.rgvarg[0].vt != VT_BSTR)
            return DISP_E_TYPEMISMATCH;
        // A command that cannot be carried out comes back to the test as E_INVALIDARG.
        return runCommand(ansiText(parameters.rgvarg[0].bstrVal)) ? S_OK : E_INVALIDARG;
    }
    if (member == "Map") {
        if (!isGet(flags) || !result) {
            recordLine("HostApplication.Map called without reading it");
            return DISP_E_MEMBERNOTFOUND;
        }
        const HRESULT hr = checkAndRecord(member, " get", parameters, {}, exception);
        if (hr != S_OK)
            return hr;
        // The caller gets a reference of its own to the same map at each read.
        m_map->AddRef();
        result->vt = VT_DISPATCH;
        result->pdispVal = static_cast<IDispatch*>(m_map);
        return S_OK;
    }
    // BeaconNotify: a property write with its value as the one named argument.
    if (!(flags & DISPATCH_PROPERTYPUT) || parameters.cNamedArgs != 1
        || parameters.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
        recordLine("HostApplication.BeaconNotify not written as a property");
        return DISP_E_PARAMNOTFOUND;
    }
    // Comes before the write, so a refused or mistyped call leaves m_beaconNotify as it was.
    const HRESULT hr = checkAndRecord(member, " put", parameters, { "&BOOL" }, exception);
    if (hr != S_OK)
        return hr;
    // The value comes by reference, as "&BOOL" demands, hence pboolVal. VARIANT_TRUE is -1, so the
    // test is against VARIANT_FALSE.
    m_beaconNotify = *parameters.rgvarg[0].pboolVal != VARIANT_FALSE;
    // Writing true, false, true starts the script once. The flag is set before startScript, so a
    // nested write during the start cannot start it again.
    if (m_beaconNotify && !m_scriptStarted) {
        m_scriptStarted = true;
        startScript();
    }
    return S_OK;
}

void DoubleApplication::fireClosing()
{
    recordLine("event UIView32IsClosing");
    DISPPARAMS none {};
    // Keeps the application alive if a sink lets go of it while handling the closing event.
    AddRef();
    m_events->fire(
        eventId(DIID_HostApplicationEvents, L"UIView32IsClosing"), "UIView32IsClosing", none);
    Release();
}

void DoubleApplication::fireBeacon(
    const std::string& callsign, const std::string& header, long admit)
{
    // The beacon is dropped, not queued: a later BeaconNotify true does not bring it back.
    if (!m_beaconNotify) {
        recordLine("beacon " + callsign + " held back: BeaconNotify is false");
        return;
    }
    recordLine("event NotifyBeaconData " + callsign);
    IDispatch* station = new DoubleStation(callsign, header, admit);
    VARIANTARG argument;
    VariantInit(&argument);
    // The sink receives the address of the local station pointer, which is valid for the length of
    // the call. To keep the station it must take its own reference.
    argument.vt = VT_DISPATCH | VT_BYREF;
    argument.ppdispVal = &station;
    DISPPARAMS parameters {};
    parameters.rgvarg = &argument;
    parameters.cArgs = 1;
    AddRef();
    m_events->fire(
        eventId(DIID_HostApplicationEvents, L"NotifyBeaconData"), "NotifyBeaconData", parameters);
    Release();
    // Gives up the reference from creation; the station lives on if a sink has added one.
    station->Release();
}

} // namespace relaywatch
