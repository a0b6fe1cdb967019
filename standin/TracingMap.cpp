/*
 * Stands between a map and its user in both directions. Drawing calls are written to the trace and
 * then forwarded to the wrapped map. Events come back the other way: this object is connected to
 * the map in place of the user's sink, traces each event and then hands it to that sink.
 */
#include "standin/TracingMap.h"

namespace relaywatch {

TracingMap::~TracingMap()
{
    // While a sink is set, the map holds a pointer to this object and outlives it, so the
    // connection must be undone here.
    if (m_sink)
        m_map.connectEvents(nullptr);
}

void TracingMap::DrawText(const std::string& text, float x, float y, HostColour colour,
    const std::string& fontName, std::int16_t fontSize, bool bold, bool italic, bool underline,
    bool strikeout)
{
    m_trace.begin("DrawText")
        .text(text)
        .number(x)
        .number(y)
        .integer(colour)
        .text(fontName)
        .integer(fontSize)
        .truth(bold)
        .truth(italic)
        .truth(underline)
        .truth(strikeout)
        .end();
    m_map.DrawText(text, x, y, colour, fontName, fontSize, bold, italic, underline, strikeout);
}

void TracingMap::DrawLine(
    float x1, float y1, float x2, float y2, HostColour colour, std::int32_t style)
{
    m_trace.begin("DrawLine")
        .number(x1)
        .number(y1)
        .number(x2)
        .number(y2)
        .integer(colour)
        .integer(style)
        .end();
    m_map.DrawLine(x1, y1, x2, y2, colour, style);
}

void TracingMap::ClearDrawing(std::int32_t layers)
{
    m_trace.begin("ClearDrawing").integer(layers).end();
    m_map.ClearDrawing(layers);
}

void TracingMap::connectEvents(HostMapEvents* sink)
{
    // Stored before connecting, so that an event raised during connectEvents already finds its
    // sink.
    m_sink = sink;
    m_map.connectEvents(sink ? this : nullptr);
}

void TracingMap::MapHasChanged()
{
    m_trace.call("MapHasChanged");
    if (m_sink)
        m_sink->MapHasChanged();
}

void TracingMap::MapRedrawn()
{
    m_trace.call("MapRedrawn");
    if (m_sink)
        m_sink->MapRedrawn();
}

} // namespace relaywatch
