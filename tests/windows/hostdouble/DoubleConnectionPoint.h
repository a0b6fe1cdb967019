#pragma once

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <string>
#include <vector>

namespace relaywatch {

// The connection point of one event interface of a double's object. Records every Advise and
// Unadvise; fires events to the sinks advised. Lives as long as its container holds it.
class DoubleConnectionPoint final : public IConnectionPoint {
public:
    // name: how the record names the event interface. container is not referenced; it owns
    // the point.
    DoubleConnectionPoint(
        const IID& events, std::string name, IConnectionPointContainer* container);

    const IID& events() const { return m_events; }
    bool hasSinks() const { return !m_sinks.empty(); }
    // Calls Invoke(id) on every sink advised; records the answers that are not S_OK.
    void fire(DISPID id, const std::string& event, DISPPARAMS& parameters);
    // Unadvises what is left (the container is going away) without recording an Unadvise.
    void dropSinks();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(
        IConnectionPointContainer** container) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

private:
    struct Sink {
        DWORD cookie;
        IDispatch* sink;
    };

    ULONG m_references = 1;
    const IID m_events;
    const std::string m_name;
    IConnectionPointContainer* const m_container;
    std::vector<Sink> m_sinks;
    DWORD m_nextCookie = 1;
};

} // namespace relaywatch
