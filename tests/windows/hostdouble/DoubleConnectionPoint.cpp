/*
 * Implements a COM connection point that keeps a list of event sinks and calls them on demand.
 * Advise stores a sink's event interface under a new cookie, fire invokes the stored sinks in
 * order, and Unadvise or dropSinks gives their references back. The list owns one reference per
 * entry, so whatever removes an entry must also release it. Connections, refusals and sink answers
 * other than S_OK go to the log through recordLine.
 */
#include "tests/windows/hostdouble/DoubleConnectionPoint.h"

#include "tests/windows/hostdouble/DoubleLog.h"

#include <cstdio>

namespace relaywatch {

DoubleConnectionPoint::DoubleConnectionPoint(
    const IID& events, std::string name, IConnectionPointContainer* container)
    : m_events(events)
    , m_name(std::move(name))
    , m_container(container)
{
}

HRESULT STDMETHODCALLTYPE DoubleConnectionPoint::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint)) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE DoubleConnectionPoint::Release()
{
    // The count is copied to a local because no member may be read after delete this.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE DoubleConnectionPoint::GetConnectionInterface(IID* iid)
{
    if (!iid)
        return E_POINTER;
    *iid = m_events;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DoubleConnectionPoint::GetConnectionPointContainer(
    IConnectionPointContainer** container)
{
    if (!container)
        return E_POINTER;
    *container = m_container;
    // The caller receives its own reference and must release it; the container must not be null
    // here.
    m_container->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DoubleConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    // A sink must answer for the event interface itself, as the host asks it to.
    IDispatch* events = nullptr;
    if (FAILED(sink->QueryInterface(m_events, reinterpret_cast<void**>(&events))) || !events) {
        recordLine("Advise " + m_name + " refused: the sink does not implement it");
        return CONNECT_E_CANNOTCONNECT;
    }
    *cookie = m_nextCookie++;
    // The reference obtained by QueryInterface passes to the list, so no further AddRef is needed.
    m_sinks.push_back({ *cookie, events });
    recordLine("Advise " + m_name);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DoubleConnectionPoint::Unadvise(DWORD cookie)
{
    for (auto sink = m_sinks.begin(); sink != m_sinks.end(); ++sink) {
        if (sink->cookie == cookie) {
            // The pointer is taken out first because erase invalidates the iterator. Release comes
            // last, when the list no longer holds the entry, since it may run the sink's own
            // cleanup code.
            IDispatch* events = sink->sink;
            m_sinks.erase(sink);
            recordLine("Unadvise " + m_name);
            events->Release();
            return S_OK;
        }
    }
    recordLine("Unadvise " + m_name + " with an unknown cookie");
    return CONNECT_E_NOCONNECTION;
}

HRESULT STDMETHODCALLTYPE DoubleConnectionPoint::EnumConnections(IEnumConnections** connections)
{
    if (connections)
        *connections = nullptr;
    return E_NOTIMPL;
}

void DoubleConnectionPoint::fire(DISPID id, const std::string& event, DISPPARAMS& parameters)
{
    // A sink may unadvise while it handles the event: walk a copy, each held while called.
    const std::vector<Sink> sinks = m_sinks;
    // All sinks are referenced before the first call, so one that an earlier handler unadvises
    // stays alive and still receives this event. Sinks added meanwhile wait for the next one.
    for (const Sink& sink : sinks)
        sink.sink->AddRef();
    for (const Sink& sink : sinks) {
        const HRESULT hr = sink.sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
            &parameters, nullptr, nullptr, nullptr);
        // Success codes such as S_FALSE are logged as well, and the remaining sinks are still
        // called; E_NOTIMPL appears as 0x80004001.
        if (hr != S_OK) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
            recordLine("  " + event + " answered " + code);
        }
        sink.sink->Release();
    }
}

// Ends all connections without log lines; a later Unadvise with an old cookie answers
// CONNECT_E_NOCONNECTION.
void DoubleConnectionPoint::dropSinks()
{
    for (const Sink& sink : m_sinks)
        sink.sink->Release();
    m_sinks.clear();
}

} // namespace relaywatch
