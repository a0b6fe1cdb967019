#pragma once

#include "addon/BackgroundWork.h"

#include <QFutureWatcher>
#include <QObject>

namespace relaywatch {

// Background work for the add-on core on Qt's global thread pool; done runs on the thread
// that owns this object once the work has returned, through the watcher's queued signal.
class QtBackgroundWork : public BackgroundWork {
public:
    QtBackgroundWork();
    ~QtBackgroundWork() override;
    QtBackgroundWork(const QtBackgroundWork&) = delete;
    QtBackgroundWork& operator=(const QtBackgroundWork&) = delete;

    void start(std::function<void()> work, std::function<void()> done) override;
    void cancelAndWait() override;

private:
    QFutureWatcher<void> m_watcher;
    std::function<void()> m_done;
};

} // namespace relaywatch
