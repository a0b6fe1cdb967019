#pragma once

#include "host/HostMap.h"
#include "standin/HostTrace.h"

namespace relaywatch {

// The host's map as the add-on sees it when the host is traced: every drawing call and every
// map event is written to the trace, then passed on unchanged.
class TracingMap final : public HostMap, private HostMapEvents {
public:
    // map and trace must outlive this object.
    TracingMap(HostMap& map, HostTrace& trace)
        : m_map(map)
        , m_trace(trace)
    {
    }
    ~TracingMap() override;

    void DrawText(const std::string& text, float x, float y, HostColour colour,
        const std::string& fontName, std::int16_t fontSize, bool bold, bool italic, bool underline,
        bool strikeout) override;
    void DrawLine(
        float x1, float y1, float x2, float y2, HostColour colour, std::int32_t style) override;
    void ClearDrawing(std::int32_t layers) override;
    void connectEvents(HostMapEvents* sink) override;

private:
    void MapHasChanged() override;
    void MapRedrawn() override;

    HostMap& m_map;
    HostTrace& m_trace;
    HostMapEvents* m_sink = nullptr;
};

} // namespace relaywatch
