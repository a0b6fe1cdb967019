#pragma once

#include <functional>

namespace relaywatch {

// Runs one piece of work at a time away from the user-interface thread, and reports back on
// that thread. The Qt window uses a thread pool and a queued signal, the Win32 window a thread
// and a posted message; tests run the work when they choose.
class BackgroundWork {
public:
    virtual ~BackgroundWork() = default;
    // Starts work on another thread; when it has returned, done is called on the
    // user-interface thread, between events, never from inside start. REQUIRES: no earlier
    // work is still running or waiting for its done.
    virtual void start(std::function<void()> work, std::function<void()> done) = 0;
    // Waits until running work has returned and drops its done, which is then never called.
    // Called before whatever work and done use goes away.
    virtual void cancelAndWait() = 0;
};

} // namespace relaywatch
