// What the user sees of the feeds' states: lines on standard error, rate-limited, and the
// status line.
#include "tests/support/RecordingFeedListener.h"

#include "feeds/FeedStateReporter.h"

#include <QTest>

#include <cstdio>

using namespace relaywatch;

namespace {

// A feed whose state the test sets.
class ScriptedFeed final : public Feed {
public:
    ScriptedFeed(FeedListener& listener, QString name)
        : Feed(listener)
        , m_name(std::move(name))
    {
    }
    QString name() const override { return m_name; }
    QString stateText() const override { return state; }
    void start() override { }

    QString state;

private:
    QString m_name;
};

// What was written to a temporary file, line by line.
QStringList linesOf(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    QByteArray all;
    for (int c; (c = std::fgetc(file)) != EOF;)
        all.append(static_cast<char>(c));
    std::fseek(file, 0, SEEK_END);
    return QString::fromLocal8Bit(all).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class FeedStateReporterTest : public QObject {
    Q_OBJECT

private slots:
    void aBusyFeedDoesNotFloodButWordsComeQuickly()
    {
        std::FILE* out = std::tmpfile();
        QVERIFY(out);
        QString status;
        FeedStateReporter reporter(out, [&status](const QString& text) { status = text; });
        RecordingFeedListener listener;
        ScriptedFeed aprsIs(listener, QStringLiteral("APRS-IS a:14580"));
        ScriptedFeed kiss(listener, QStringLiteral("KISS b:8001"));

        aprsIs.state = QStringLiteral("connected to a:14580, 0 packets");
        reporter.stateChanged(aprsIs);
        QCOMPARE(linesOf(out),
            QStringList { "rwatch: APRS-IS a:14580: connected to a:14580, 0 packets" });

        // A thousand packets: the counters wait for their turn.
        for (int n = 1; n <= 1000; ++n) {
            aprsIs.state = QStringLiteral("connected to a:14580, %1 packets").arg(n);
            reporter.stateChanged(aprsIs);
        }
        QCOMPARE(linesOf(out).size(), 1);

        // Words changed: shown at once, with the newest counters.
        aprsIs.state
            = QStringLiteral("retrying in 1 s (server closed the connection), 1000 packets");
        reporter.stateChanged(aprsIs);
        QCOMPARE(linesOf(out).size(), 2);
        QCOMPARE(linesOf(out).last(),
            QStringLiteral("rwatch: APRS-IS a:14580: retrying in 1 s (server closed the "
                           "connection), 1000 packets"));

        // Another feed is not held back by the first one's turn.
        kiss.state = QStringLiteral("connecting to b:8001, 0 packets");
        reporter.stateChanged(kiss);
        QCOMPARE(linesOf(out).size(), 3);

        // The status line carries every feed and follows quickly.
        QTRY_COMPARE_WITH_TIMEOUT(status,
            QStringLiteral("APRS-IS a:14580: retrying in 1 s (server closed the connection), 1000 "
                           "packets\nKISS b:8001: connecting to b:8001, 0 packets"),
            10000);

        // What is held back comes out at the end; nothing is printed twice.
        kiss.state = QStringLiteral("connecting to b:8001, 7 packets");
        reporter.stateChanged(kiss);
        reporter.flush();
        reporter.flush();
        const QStringList lines = linesOf(out);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(
            lines.last(), QStringLiteral("rwatch: KISS b:8001: connecting to b:8001, 7 packets"));
        std::fclose(out);
    }

    // A feed that is refused again and again: every step shows as it comes, however quickly
    // they follow each other; only counters wait for their turn.
    void everyChangeOfWordsIsPrintedAtOnce()
    {
        std::FILE* out = std::tmpfile();
        QVERIFY(out);
        FeedStateReporter reporter(out, {});
        RecordingFeedListener listener;
        ScriptedFeed feed(listener, QStringLiteral("KISS c:8001"));
        const QStringList steps { "connecting to c:8001, 0 frames",
            "retrying in 1 s (connection refused), 0 frames", "connecting to c:8001, 0 frames",
            "retrying in 2 s (connection refused), 0 frames", "connecting to c:8001, 0 frames",
            "connected to c:8001, 0 frames", "connected to c:8001, 1 frame",
            "connected to c:8001, 2 frames",
            "connected to c:8001, 2 frames, 1 frame dropped (not UI)",
            "retrying in 1 s (connection reset), 2 frames, 1 frame dropped (not UI)" };
        for (const QString& step : steps) {
            feed.state = step;
            reporter.stateChanged(feed);
        }
        QStringList expected;
        for (const QString& step : steps) {
            // The count of frames going from 1 to 2 is a counter: it waits.
            if (step != QLatin1String("connected to c:8001, 1 frame")
                && step != QLatin1String("connected to c:8001, 2 frames"))
                expected << QStringLiteral("rwatch: KISS c:8001: ") + step;
        }
        QCOMPARE(linesOf(out), expected);
        std::fclose(out);
    }
};

QTEST_GUILESS_MAIN(FeedStateReporterTest)
#include "FeedStateReporterTest.moc"
