/*
 * Checks how work is handed to another thread and how its end is reported back. start takes two
 * functions: the first runs on a worker thread, the second follows on the caller's thread once the
 * event loop runs. The tests therefore have to keep processing events to see an end reported, and
 * cancelAndWait must suppress that report.
 */
#include "app/QtBackgroundWork.h"

#include "tests/support/WaitLimits.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

using namespace relaywatch;

class QtBackgroundWorkTest : public QObject {
    Q_OBJECT

private slots:
    // The work runs on another thread; done follows on this one, from the event loop, never
    // from inside start.
    void doneFollowsOnTheCallersThread()
    {
        QtBackgroundWork background;
        QThread* workThread = nullptr;
        QThread* doneThread = nullptr;
        bool doneInsideStart = false;
        bool starting = true;
        background.start([&] { workThread = QThread::currentThread(); },
            [&] {
                doneThread = QThread::currentThread();
                // Copies starting, which stays true until start has returned; a direct call from
                // inside start would store true.
                doneInsideStart = starting;
            });
        starting = false;
        QTRY_VERIFY_WITH_TIMEOUT(doneThread != nullptr, kWorkWaitMs);
        QVERIFY(workThread != QThread::currentThread());
        QCOMPARE(doneThread, QThread::currentThread());
        QVERIFY(!doneInsideStart);
    }

    // done may start the next piece of work.
    void doneMayStartMoreWork()
    {
        QtBackgroundWork background;
        int rounds = 0;
        // Captures itself by reference, so it must outlive the rounds. Rounds 1 and 2 start
        // another, round 3 stops.
        std::function<void()> next = [&] {
            if (++rounds < 3)
                background.start([] {}, next);
        };
        background.start([] {}, next);
        QTRY_COMPARE_WITH_TIMEOUT(rounds, 3, kWorkWaitMs);
    }

    // cancelAndWait returns once the work has, and the done is never called.
    void cancelAndWaitWaitsForTheWorkAndDropsDone()
    {
        QtBackgroundWork background;
        // Shared between threads, hence atomic; done is touched on this thread only.
        std::atomic<bool> release { false };
        std::atomic<bool> finished { false };
        bool done = false;
        background.start(
            [&] {
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                finished = true;
            },
            [&] { done = true; });
        // Another thread must release the work, because cancelAndWait blocks this one.
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release = true;
        });
        background.cancelAndWait();
        releaser.join();
        QVERIFY(finished);
        // Gives a done that was still queued the chance to arrive and fail the test.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!done);
    }
};

QTEST_GUILESS_MAIN(QtBackgroundWorkTest)
#include "QtBackgroundWorkTest.moc"
