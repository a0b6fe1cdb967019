#pragma once

#include "host/com/ComRef.h"

#include "host/com/WindowsHeaders.h"

#include <ocidl.h>

#include <exception>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace relaywatch {

// The member ids of an event interface, by name, read from its type information at connect
// time: the type library that holds source's own type information, or else the one registered
// for the event interface. Throws HostCallFailed (naming objectName) when neither is there or
// a name is missing from it.
std::vector<DISPID> eventMemberIds(IDispatch* source, const IID& events,
    const std::vector<std::string>& names, const std::string& objectName);

// The object an event passes as its argument number index (0 the first, as the event lists
// them): by value, by reference, or in a variant by reference. nullptr when that argument is
// missing or no object. The object is not referenced for the caller.
IDispatch* dispatchArgument(const DISPPARAMS& parameters, UINT index);

// Receives one event interface of the host as IDispatch::Invoke calls and hands each known
// member id to its handler; unknown ids are answered S_OK and ignored. A handler that throws
// does not throw into the host: the exception goes to onFailure and the host sees S_OK.
class ComEventSink final : public IDispatch {
public:
    using Handler = std::function<void(DISPPARAMS&)>;
    using FailureHandler = std::function<void(std::exception_ptr)>;

    // Created with one reference, which the caller owns.
    static ComRef<ComEventSink> create(
        const IID& events, std::unordered_map<DISPID, Handler> handlers, FailureHandler onFailure);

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
    ComEventSink(
        const IID& events, std::unordered_map<DISPID, Handler> handlers, FailureHandler onFailure);
    ~ComEventSink() = default;

    ULONG m_references = 1;
    const IID m_events;
    std::unordered_map<DISPID, Handler> m_handlers;
    const FailureHandler m_onFailure;
};

// One sink advised to one connection point of a host object. Unadvises when disconnected or
// destroyed, before it lets go of the connection point and the sink.
class ComEventConnection {
public:
    ComEventConnection() = default;
    ComEventConnection(const ComEventConnection&) = delete;
    ComEventConnection& operator=(const ComEventConnection&) = delete;
    ~ComEventConnection() { disconnect(); }

    // Finds source's connection point for events and advises sink to it.
    // Throws HostCallFailed (naming objectName) when the host refuses. REQUIRES: not connected.
    void connect(IDispatch* source, const IID& events, ComRef<ComEventSink> sink,
        const std::string& objectName);
    // Unadvises and releases; a failing Unadvise is ignored (the host may be going away).
    void disconnect() noexcept;

    bool connected() const { return static_cast<bool>(m_point); }

private:
    ComRef<IConnectionPoint> m_point;
    ComRef<ComEventSink> m_sink;
    DWORD m_cookie = 0;
};

} // namespace relaywatch
