#pragma once

#include "addon/BackgroundWork.h"
#include "host/com/WindowsHeaders.h"

#include <functional>
#include <mutex>
#include <thread>

namespace relaywatch {

// One piece of work at a time on a thread of its own; its done runs on the thread that made
// this object, from that thread's message loop (a message posted to a hidden window).
class Win32BackgroundWork : public BackgroundWork {
public:
    explicit Win32BackgroundWork(HINSTANCE instance);
    ~Win32BackgroundWork() override;
    Win32BackgroundWork(const Win32BackgroundWork&) = delete;
    Win32BackgroundWork& operator=(const Win32BackgroundWork&) = delete;

    void start(std::function<void()> work, std::function<void()> done) override;
    void cancelAndWait() override;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void finished(unsigned long long generation);

    HWND m_window = nullptr;
    std::thread m_thread;
    std::function<void()> m_done;
    // Which start a posted "finished" belongs to; a cancelled one's is ignored.
    unsigned long long m_generation = 0;
};

} // namespace relaywatch
