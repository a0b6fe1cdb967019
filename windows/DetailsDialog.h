#pragma once

#include "history/StationDetailsRows.h"
#include "host/com/WindowsHeaders.h"

namespace relaywatch {

// A station's details as a modal window of the platform's controls: its summary, where it is a
// relay the stations it carried with the furthest and the median distance, and its relays in a
// report list (SysListView32) that a click on a column's heading sorts by that column, again
// the other way. Escape, Enter, the close box and "Close" close it.
class DetailsDialog {
public:
    // Registers the window class and the list view's; once per process.
    static bool registerClass(HINSTANCE instance);

    // Shows view over owner (disabled meanwhile), in a copy of font laid out for dpi, and
    // returns once the window has closed. A quit posted meanwhile closes it and is posted again
    // for the caller's loop.
    static void run(HINSTANCE instance, HWND owner, HFONT font, int dpi, StationDetailsView view);

private:
    DetailsDialog(StationDetailsView view, HFONT font, int dpi);
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    void layout();
    void fillList();
    void sortBy(int column);
    int scaled(int pixels96) const;

    StationDetailsView m_view;
    HFONT m_font;
    int m_dpi;
    HWND m_window = nullptr;
    HWND m_list = nullptr;
    int m_sortColumn = 0;
    bool m_descending = false;
    bool m_done = false;
};

} // namespace relaywatch
