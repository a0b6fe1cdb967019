#pragma once

#include "host/com/ComRef.h"
#include "host/com/EventDeferral.h"

#include "host/com/WindowsHeaders.h"

#include <ocidl.h>

#include <exception>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace relaywatch {

// The member ids of an event interface, by name (exactly as spelt), read from its function
// descriptions at connect time: in the type library registered for the event interface, or
// else in the one that holds source's own type information. Never asks GetIDsOfNames of a type
// information, which is not carried across processes. Throws HostCallFailed (naming
// objectName) when neither library is there or a name is missing from it. The calls to the
// host are busy scopes of deferral (when given).
std::vector<DISPID> eventMemberIds(IDispatch* source, const IID& events,
    const std::vector<std::string>& names, const std::string& objectName,
    EventDeferral* deferral = nullptr);

// The object an event passes as its argument number index (0 the first, as the event lists
// them): by value, by reference, or in a variant by reference. nullptr when that argument is
// missing or no object. The object is not referenced for the caller.
IDispatch* dispatchArgument(const DISPPARAMS& parameters, UINT index);

// The arguments of one event, kept for as long as the event waits: every argument copied by
// value (a by-reference one as what it refers to, an object with a reference of its own).
class EventArguments {
public:
    explicit EventArguments(const DISPPARAMS& parameters);
    EventArguments(const EventArguments&) = delete;
    EventArguments& operator=(const EventArguments&) = delete;
    ~EventArguments();

    DISPPARAMS& parameters() { return m_parameters; }

private:
    std::vector<VARIANTARG> m_values;
    std::vector<DISPID> m_named;
    DISPPARAMS m_parameters {};
};

// Receives one event interface of the host as IDispatch::Invoke calls and hands each known
// member id to its handler; unknown ids are answered S_OK and ignored. A handler that throws
// does not throw into the host: the exception goes to onFailure and the host sees S_OK.
//
// With a deferral, each event is delivered through it: an event that arrives while one of the
// add-on's host calls or handlers is busy is answered S_OK at once and handled once that is
// over, with copies of its arguments (what a handler writes into them does not reach the host).
// An event still waiting when the sink is detached is dropped.
class ComEventSink final : public IDispatch {
public:
    using Handler = std::function<void(DISPPARAMS&)>;
    using FailureHandler = std::function<void(std::exception_ptr)>;

    // Created with one reference, which the caller owns. deferral, when given, outlives the
    // sink's connection.
    static ComRef<ComEventSink> create(const IID& events,
        std::unordered_map<DISPID, Handler> handlers, FailureHandler onFailure,
        EventDeferral* deferral = nullptr);

    // From now on every event is ignored; the host may still hold the sink for a while.
    void detach() { m_handlers.clear(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(
        REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
        DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception, UINT* badArgument) override;

private:
    ComEventSink(const IID& events, std::unordered_map<DISPID, Handler> handlers,
        FailureHandler onFailure, EventDeferral* deferral);
    ~ComEventSink() = default;

    // Hands one event to its handler, unless the sink has been detached since it came.
    void run(DISPID id, DISPPARAMS& parameters);

    ULONG m_references = 1;
    const IID m_events;
    std::unordered_map<DISPID, Handler> m_handlers;
    const FailureHandler m_onFailure;
    EventDeferral* const m_deferral;
};

// One sink advised to one connection point of a host object. Unadvises when disconnected or
// destroyed, before it lets go of the connection point and the sink.
class ComEventConnection {
public:
    ComEventConnection() = default;
    ComEventConnection(const ComEventConnection&) = delete;
    ComEventConnection& operator=(const ComEventConnection&) = delete;
    ~ComEventConnection() { disconnect(); }

    // Finds source's connection point for events and advises sink to it; these calls, and
    // the Unadvise later, are busy scopes of deferral (when given).
    // Throws HostCallFailed (naming objectName) when the host refuses. REQUIRES: not connected.
    void connect(IDispatch* source, const IID& events, ComRef<ComEventSink> sink,
        const std::string& objectName, EventDeferral* deferral = nullptr);
    // Unadvises and releases; a failing Unadvise is ignored (the host may be going away).
    void disconnect() noexcept;

    bool connected() const { return static_cast<bool>(m_point); }

private:
    ComRef<IConnectionPoint> m_point;
    ComRef<ComEventSink> m_sink;
    DWORD m_cookie = 0;
    EventDeferral* m_deferral = nullptr;
};

} // namespace relaywatch
