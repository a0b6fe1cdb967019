/*
 * Turns map drawing calls into text lines in one list, so a test can compare both what was drawn
 * and in which order. Nothing is rendered, and ClearDrawing adds a line without removing earlier
 * ones.
 */
#pragma once

#include "host/HostMap.h"

#include <sstream>
#include <string>
#include <vector>

namespace relaywatch {

// Records every drawing call as one line of text, in call order.
class RecordingHostMap : public HostMap {
public:
    std::vector<std::string> calls;
    // The sink last connected, null until then; the test raises map events through it, as no
    // method here does.
    HostMapEvents* events = nullptr;

    void DrawText(const std::string& text, float x, float y, HostColour colour,
        const std::string& fontName, std::int16_t fontSize, bool bold, bool italic, bool underline,
        bool strikeout) override
    {
        std::ostringstream call;
        // The four style flags print as adjoining digits, so bold and underline alone end the line
        // with 1010.
        call << "DrawText " << text << " (" << x << "," << y << ") " << colour << " '" << fontName
             << "' " << fontSize << " " << bold << italic << underline << strikeout;
        calls.push_back(call.str());
    }
    void DrawLine(
        float x1, float y1, float x2, float y2, HostColour colour, std::int32_t style) override
    {
        std::ostringstream call;
        call << "DrawLine (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") " << colour << " "
             << style;
        calls.push_back(call.str());
    }
    void ClearDrawing(std::int32_t layers) override
    {
        calls.push_back("ClearDrawing " + std::to_string(layers));
    }
    void connectEvents(HostMapEvents* sink) override { events = sink; }
};

} // namespace relaywatch
