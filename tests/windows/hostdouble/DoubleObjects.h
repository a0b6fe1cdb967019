#pragma once

#include "tests/windows/hostdouble/DoubleConnectionPoint.h"
#include "tests/windows/hostdouble/DoubleDispatch.h"

#include <windows.h>

#include <oaidl.h>
#include <ocidl.h>

#include <string>

namespace relaywatch {

// A received beacon: Callsign, Header and Admit as given.
class DoubleStation final : public DoubleDispatch {
public:
    DoubleStation(std::string callsign, std::string header, long admit);

private:
    HRESULT invokeMember(const std::string& member, WORD flags, DISPPARAMS& parameters,
        VARIANT* result, EXCEPINFO* exception) override;

    const std::string m_callsign;
    const std::string m_header;
    const long m_admit;
};

// The map: DrawText, DrawLine, ClearDrawing; fires MapHasChanged and MapRedrawn.
class DoubleMap final : public DoubleDispatch, public IConnectionPointContainer {
public:
    DoubleMap();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return DoubleDispatch::QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return DoubleDispatch::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DoubleDispatch::Release(); }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // Fires event ("MapHasChanged" or "MapRedrawn") to the sinks advised.
    void fire(const std::string& event);

private:
    ~DoubleMap() override;
    HRESULT invokeMember(const std::string& member, WORD flags, DISPPARAMS& parameters,
        VARIANT* result, EXCEPINFO* exception) override;
    void* otherInterface(REFIID iid) override;

    DoubleConnectionPoint* m_events;
};

// The application: ShowMap, Map, BeaconNotify; fires UIView32IsClosing and NotifyBeaconData.
// The first BeaconNotify true starts the script (DoubleScript.h).
class DoubleApplication final : public DoubleDispatch, public IConnectionPointContainer {
public:
    DoubleApplication();

    // The one application alive, or nullptr.
    static DoubleApplication* current();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return DoubleDispatch::QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return DoubleDispatch::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DoubleDispatch::Release(); }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    bool beaconNotify() const { return m_beaconNotify; }
    DoubleMap& map() { return *m_map; }
    // Fires UIView32IsClosing.
    void fireClosing();
    // Fires NotifyBeaconData with a new station passed by reference.
    void fireBeacon(const std::string& callsign, const std::string& header, long admit);

private:
    ~DoubleApplication() override;
    HRESULT invokeMember(const std::string& member, WORD flags, DISPPARAMS& parameters,
        VARIANT* result, EXCEPINFO* exception) override;
    void* otherInterface(REFIID iid) override;
    void lastRelease() override;

    DoubleConnectionPoint* m_events;
    DoubleMap* m_map;
    bool m_beaconNotify = false;
    bool m_scriptStarted = false;
};

} // namespace relaywatch
