// The live feeds' shared behaviour on a link that never answers: the connect timeout, the
// back-off and the stop, which a loopback server cannot show (it always answers at once).
#include "tests/support/RecordingFeedListener.h"

#include "feeds/LiveFeed.h"

#include <QTest>

using namespace relaywatch;

namespace {

// A link whose attempts hang until the test says otherwise.
class HangingFeed final : public LiveFeed {
public:
    using LiveFeed::LiveFeed;

    QString name() const override { return QStringLiteral("hanging"); }
    void answer() { linkUp(); }

    int opened = 0;
    int closed = 0;
    // From this attempt on (counted from 1), each attempt connects at once; 0: none does.
    int answerFrom = 0;
    // The attempt whose session hears something.
    int hearOn = 0;

protected:
    void openLink() override
    {
        ++opened;
        if (answerFrom > 0 && attempts() >= answerFrom) {
            linkUp();
            if (attempts() == hearOn)
                heardSomething();
        }
    }
    void closeLink() override { ++closed; }
    QString peerText() const override { return QStringLiteral("nowhere:1"); }
    QString detailText() const override { return {}; }
};

// Keeps the length of every wait as it begins.
class WaitRecorder : public RecordingFeedListener {
public:
    void feedStateChanged(Feed& feed) override
    {
        RecordingFeedListener::feedStateChanged(feed);
        const auto& live = static_cast<const LiveFeed&>(feed);
        if (live.phase() == LiveFeed::Phase::Waiting)
            waits.append(live.waitMs());
    }
    QList<int> waits;
};

LiveFeedTiming timing(int connectTimeoutMs, int silenceLimitMs)
{
    LiveFeedTiming timing;
    timing.firstRetryMs = 100;
    timing.longestRetryMs = 400;
    timing.connectTimeoutMs = connectTimeoutMs;
    timing.silenceLimitMs = silenceLimitMs;
    return timing;
}

} // namespace

class LiveFeedTest : public QObject {
    Q_OBJECT

private slots:
    void anAttemptThatHangsTimesOutAndIsRetried()
    {
        RecordingFeedListener listener;
        HangingFeed feed(listener, timing(300, 0));
        feed.start();
        QCOMPARE(feed.stateText(), QStringLiteral("connecting to nowhere:1"));
        QTRY_VERIFY_WITH_TIMEOUT(feed.attempts() >= 4, 10000);
        QVERIFY(listener.anyStateContains("retrying in 1 s (no connection after 1 s)"));
        QCOMPARE(feed.closed, feed.attempts() - (feed.phase() == LiveFeed::Phase::Connecting));

        // Connected at last: a quiet link without a silence limit is kept.
        QTRY_COMPARE_WITH_TIMEOUT(feed.phase(), LiveFeed::Phase::Connecting, 10000);
        feed.answer();
        const int attempts = feed.attempts();
        QTest::qWait(800);
        QCOMPARE(feed.phase(), LiveFeed::Phase::Connected);
        QCOMPARE(feed.attempts(), attempts);

        // Stopped: the link closes and no attempt follows.
        feed.stop();
        QCOMPARE(feed.stateText(), QStringLiteral("stopped"));
        QCOMPARE(feed.closed, feed.opened);
        QTest::qWait(600);
        QCOMPARE(feed.attempts(), attempts);
    }

    void theWaitGrowsUntilASessionHearsSomething()
    {
        // Connected but silent, again and again: the wait doubles up to the longest. Then a
        // session that heard something: the next wait is the first again.
        WaitRecorder listener;
        HangingFeed feed(listener, timing(30000, 200));
        feed.answerFrom = 1;
        feed.hearOn = 5;
        feed.start();
        QTRY_VERIFY_WITH_TIMEOUT(listener.waits.size() >= 5, 10000);
        QCOMPARE(listener.waits.mid(0, 5), (QList<int> { 100, 200, 400, 400, 100 }));

        // The text rounds a wait up to whole seconds and names the silence.
        QVERIFY(
            listener.anyStateContains(QStringLiteral("retrying in 1 s (nothing heard for 1 s)")));
    }
};

QTEST_GUILESS_MAIN(LiveFeedTest)
#include "LiveFeedTest.moc"
