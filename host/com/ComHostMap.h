#pragma once

#include "host/HostMap.h"
#include "host/com/ComEventSink.h"
#include "host/com/DispatchObject.h"

namespace relaywatch {

// A HostMap over the host's map object.
//
// Arguments, all by reference:
//   DrawText:     text VT_BSTR; x, y VT_R4; colour VT_I4; then six VT_VARIANTs holding the font
//                 name VT_BSTR, the font size VT_I2 and the four truth values VT_BOOL.
//   DrawLine:     x1, y1, x2, y2 VT_R4; colour VT_I4; the style VT_I4.
//   ClearDrawing: the layers VT_I4.
// The widths the host leaves open (ClearDrawing's and DrawLine's last integers) are 32 bits,
// the automation Long, like the colour.
class ComHostMap : public HostMap {
public:
    using FailureHandler = ComEventSink::FailureHandler;

    // map: the object read from the application's Map property. onEventFailure receives what
    // an event handler threw. Calls and events go through deferral (when given), which
    // outlives the map.
    ComHostMap(
        ComRef<IDispatch> map, FailureHandler onEventFailure, EventDeferral* deferral = nullptr);
    ~ComHostMap() override;

    void DrawText(const std::string& text, float x, float y, HostColour colour,
        const std::string& fontName, std::int16_t fontSize, bool bold, bool italic, bool underline,
        bool strikeout) override;
    void DrawLine(
        float x1, float y1, float x2, float y2, HostColour colour, std::int32_t style) override;
    void ClearDrawing(std::int32_t layers) override;

    // Advises a sink for MapHasChanged and MapRedrawn to the map, or unadvises it (nullptr).
    // Throws HostCallFailed when the map has no such events or refuses the connection.
    void connectEvents(HostMapEvents* sink) override;

    // Unadvises and lets go of the map object. Nothing reaches the host after it.
    void release() noexcept;

private:
    DispatchObject m_map;
    FailureHandler m_onEventFailure;
    ComEventConnection m_events;
};

} // namespace relaywatch
