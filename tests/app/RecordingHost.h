#pragma once

#include "host/HostApplication.h"
#include "host/HostErrors.h"
#include "host/HostMap.h"
#include "host/HostStation.h"

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace relaywatch {

// Every call the window makes on the host, and every read of a beacon, in order, one line each.
using CallLog = std::vector<std::string>;

// A host that records calls into a log shared with the test (it outlives the window that owns
// the host), raises events on request and fails the call named failOn with HostCallFailed.
class RecordingHost : public HostApplication {
public:
    explicit RecordingHost(std::shared_ptr<CallLog> log)
        : m_log(std::move(log))
        , m_map(*this)
    {
    }

    // Name of a call ("ShowMap", "Map", "BeaconNotify", "ClearDrawing", "DrawText", "DrawLine",
    // "Admit", ...) that throws instead of returning.
    std::string failOn;
    // Runs inside BeaconNotify, before it is recorded (lets a test look at the moment).
    std::function<void(bool)> onBeaconNotify;

    HostApplicationEvents* applicationEvents = nullptr;
    HostMapEvents* mapEvents = nullptr;

    void ShowMap() override { record("ShowMap", "ShowMap"); }
    HostMap& Map() override
    {
        record("Map", "Map");
        return m_map;
    }
    void BeaconNotify(bool enabled) override
    {
        if (onBeaconNotify)
            onBeaconNotify(enabled);
        record("BeaconNotify", enabled ? "BeaconNotify true" : "BeaconNotify false");
    }
    void connectEvents(HostApplicationEvents* sink) override
    {
        applicationEvents = sink;
        m_log->push_back(sink ? "connect application" : "disconnect application");
    }

    // Raises NotifyBeaconData with a station whose reads are recorded.
    void raiseBeacon(const std::string& callsign, const std::string& header, std::int32_t admit = 0)
    {
        Station station(*this, callsign, header, admit);
        applicationEvents->NotifyBeaconData(station);
    }
    void raiseClosing() { applicationEvents->UIView32IsClosing(); }
    void raiseMapRedrawn() { mapEvents->MapRedrawn(); }
    void raiseMapHasChanged() { mapEvents->MapHasChanged(); }

private:
    class RecordingMap : public HostMap {
    public:
        explicit RecordingMap(RecordingHost& host)
            : m_host(host)
        {
        }
        void DrawText(const std::string& text, float x, float y, HostColour colour,
            const std::string& fontName, std::int16_t fontSize, bool bold, bool italic,
            bool underline, bool strikeout) override
        {
            std::ostringstream call;
            call << "DrawText " << text << " (" << x << "," << y << ") " << colour << " '"
                 << fontName << "' " << fontSize << " " << bold << italic << underline << strikeout;
            m_host.record("DrawText", call.str());
        }
        void DrawLine(
            float x1, float y1, float x2, float y2, HostColour colour, std::int32_t style) override
        {
            std::ostringstream call;
            call << "DrawLine (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") " << colour
                 << " " << style;
            m_host.record("DrawLine", call.str());
        }
        void ClearDrawing(std::int32_t layers) override
        {
            m_host.record("ClearDrawing", "ClearDrawing " + std::to_string(layers));
        }
        void connectEvents(HostMapEvents* sink) override
        {
            m_host.mapEvents = sink;
            m_host.m_log->push_back(sink ? "connect map" : "disconnect map");
        }

    private:
        RecordingHost& m_host;
    };

    class Station : public HostStation {
    public:
        Station(RecordingHost& host, std::string callsign, std::string header, std::int32_t admit)
            : m_host(host)
            , m_callsign(std::move(callsign))
            , m_header(std::move(header))
            , m_admit(admit)
        {
        }
        const std::string& Callsign() const override
        {
            m_host.record("Callsign", "Callsign");
            return m_callsign;
        }
        const std::string& Header() const override
        {
            m_host.record("Header", "Header");
            return m_header;
        }
        std::int32_t Admit() const override
        {
            m_host.record("Admit", "Admit");
            return m_admit;
        }

    private:
        RecordingHost& m_host;
        std::string m_callsign;
        std::string m_header;
        std::int32_t m_admit;
    };

    void record(const std::string& name, const std::string& line)
    {
        if (name == failOn)
            throw HostCallFailed(name + " failed");
        m_log->push_back(line);
    }

    std::shared_ptr<CallLog> m_log;
    RecordingMap m_map;
};

} // namespace relaywatch
