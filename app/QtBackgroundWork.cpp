/*
 * Runs one piece of work at a time, with its done callback held until the watcher reports the end.
 */
#include "app/QtBackgroundWork.h"

#include <QtConcurrent/QtConcurrentRun>

namespace relaywatch {

QtBackgroundWork::QtBackgroundWork()
{
    QObject::connect(&m_watcher, &QFutureWatcherBase::finished, [this] {
        // Taken first: done may start the next piece of work.
        std::function<void()> done = std::move(m_done);
        m_done = nullptr;
        if (done)
            done();
    });
}

QtBackgroundWork::~QtBackgroundWork()
{
    cancelAndWait();
}

void QtBackgroundWork::start(std::function<void()> work, std::function<void()> done)
{
    // Set before the future, so that finished finds it.
    m_done = std::move(done);
    m_watcher.setFuture(QtConcurrent::run(std::move(work)));
}

void QtBackgroundWork::cancelAndWait()
{
    // Cleared first, so a finished signal delivered later runs nothing.
    m_done = nullptr;
    m_watcher.waitForFinished();
}

} // namespace relaywatch
