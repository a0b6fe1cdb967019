/*
 * Turns drawing requests into calls by name on the host's map object and passes two of its events
 * on to a sink. Each drawing method lists its values by reference, in the host's order, and hands
 * the list to m_map, which makes the call and throws when it fails. Calls and events share one
 * deferral, so an event raised during a drawing call waits until that call has returned.
 */
#include "host/com/ComHostMap.h"

#include "host/com/HostComIds.h"

namespace relaywatch {

ComHostMap::ComHostMap(
    ComRef<IDispatch> map, FailureHandler onEventFailure, EventDeferral* deferral)
    : m_map(std::move(map), "HostMap", deferral)
    , m_onEventFailure(std::move(onEventFailure))
{
}

ComHostMap::~ComHostMap()
{
    release();
}

void ComHostMap::release() noexcept
{
    // The sink is disconnected while the map is still held. Once the map is released, a drawing
    // call throws HostCallFailed.
    m_events.disconnect();
    m_map.release();
}

void ComHostMap::DrawText(const std::string& text, float x, float y, HostColour colour,
    const std::string& fontName, std::int16_t fontSize, bool bold, bool italic, bool underline,
    bool strikeout)
{
    ComBstr hostText(text);
    LONG hostColour = colour;
    // The six trailing arguments are variants; each is handed over by reference.
    ComVariant font, size, truths[4];
    font.value.vt = VT_BSTR;
    // The variant takes over the string, and font frees it when it is destroyed after the call.
    font.value.bstrVal = ComBstr(fontName).detach();
    size.value.vt = VT_I2;
    size.value.iVal = fontSize;
    const bool flags[4] = { bold, italic, underline, strikeout };
    for (int i = 0; i < 4; ++i) {
        truths[i].value.vt = VT_BOOL;
        // Bold alone gives -1, 0, 0, 0 in the four variants.
        truths[i].value.boolVal = toVariantBool(flags[i]);
    }
    ByRefArguments arguments;
    arguments.text(hostText).single(x).single(y).int32(hostColour);
    arguments.variant(font.value).variant(size.value);
    for (auto& truth : truths)
        arguments.variant(truth.value);
    m_map.call("DrawText", arguments);
}

void ComHostMap::DrawLine(
    float x1, float y1, float x2, float y2, HostColour colour, std::int32_t style)
{
    // int32() binds to a LONG variable, so the values are copied into locals that outlive the
    // call.
    LONG hostColour = colour;
    LONG hostStyle = style;
    m_map.call("DrawLine",
        ByRefArguments()
            .single(x1)
            .single(y1)
            .single(x2)
            .single(y2)
            .int32(hostColour)
            .int32(hostStyle));
}

void ComHostMap::ClearDrawing(std::int32_t layers)
{
    LONG hostLayers = layers;
    m_map.call("ClearDrawing", ByRefArguments().int32(hostLayers));
}

void ComHostMap::connectEvents(HostMapEvents* sink)
{
    // Disconnecting first keeps at most one sink connected; if the lookup below throws, none is.
    m_events.disconnect();
    if (!sink)
        return;
    EventDeferral* deferral = m_map.deferral();
    const auto ids = eventMemberIds(
        m_map.get(), kHostMapEvents, { "MapHasChanged", "MapRedrawn" }, "HostMap", deferral);
    std::unordered_map<DISPID, ComEventSink::Handler> handlers;
    // Relies on ids having the order of the names above. The handlers hold sink as a bare pointer,
    // so it must outlive the connection.
    handlers[ids[0]] = [sink](DISPPARAMS&) { sink->MapHasChanged(); };
    handlers[ids[1]] = [sink](DISPPARAMS&) { sink->MapRedrawn(); };
    m_events.connect(m_map.get(), kHostMapEvents,
        ComEventSink::create(kHostMapEvents, std::move(handlers), m_onEventFailure, deferral),
        "HostMap", deferral);
}

} // namespace relaywatch
