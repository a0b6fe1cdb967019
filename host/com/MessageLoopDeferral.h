#pragma once

#include "host/com/EventDeferral.h"

#include "host/com/WindowsHeaders.h"

namespace relaywatch {

// The EventDeferral of one single-threaded apartment thread, woken through that thread's
// message loop: when the outermost busy scope ends with events waiting, a message is posted to
// a message-only window of its own, and the events run when the loop dispatches it. COM's
// modal loop of an outgoing call does not dispatch posted messages, so they never run inside a
// call; a message box's loop may, but then a handler is busy and they wait for it.
// Created, used and destroyed on that thread.
class MessageLoopDeferral {
public:
    // Throws std::runtime_error when the window cannot be created.
    MessageLoopDeferral();
    MessageLoopDeferral(const MessageLoopDeferral&) = delete;
    MessageLoopDeferral& operator=(const MessageLoopDeferral&) = delete;
    // Drops what still waits.
    ~MessageLoopDeferral();

    EventDeferral& deferral() { return m_deferral; }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM, LPARAM);
    void wake();

    EventDeferral m_deferral;
    HWND m_window = nullptr;
    bool m_wakePosted = false;
};

} // namespace relaywatch
