/*
 * Checks how positions heard are kept on disk while the program runs: when the writer writes, what
 * it reads back at the start, and when it must keep its hands off. Each test has a fresh folder
 * and compares the file's bytes with the text the book should give. A file that does not carry the
 * program's marker must survive unchanged, with a single notice to the user. Writes that follow
 * positionsChanged come from the event loop, so the tests wait for them, while flush writes before
 * it returns.
 */
#include "standin/positions/HeardPositionWriter.h"

#include "tests/support/HeardPositionOf.h"

#include "standin/positions/HeardPositionFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace relaywatch;

namespace {

// One fixed time is enough here, since these tests tell positions apart by name and latitude.
HeardPosition make(const std::string& name, const std::string& latitude)
{
    return heardPositionOf(name, 1798061429, latitude);
}

// A missing file gives a text that no written file equals, so a comparison that is retried keeps
// waiting until the file appears instead of failing on opening it.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QByteArray textOf(const HeardPositions& positions)
{
    return QByteArray::fromStdString(heardPositionFileText(positions));
}

} // namespace

class HeardPositionWriterTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The old folder is removed when the pointer is
    // replaced, so neither files nor notices carry over.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_notices.clear();
    }

    void writesAtMostOncePerIntervalAndReadsBack()
    {
        const QString path = stnpos();
        {
            HeardPositions positions;
            // With a minute between writes, whatever reaches the file within the test's short
            // waits was written at once or by flush. The book is declared before the writer
            // because the writer still reads it while closing.
            HeardPositionWriter writer(m_dir->path(), positions, notices(), 60000);
            QCOMPARE(writer.readBack(), std::size_t { 0 });
            positions.record(make("TEST1", "5130.00N"));
            writer.positionsChanged();
            // The first change is written at once.
            QTRY_COMPARE(contentOf(path), textOf(positions));
            positions.record(make("TEST2", "5131.00N"));
            writer.positionsChanged();
            // Long enough for an early write to show up, yet far below the interval, so the second
            // change must still be waiting.
            QTest::qWait(200);
            QVERIFY(contentOf(path) != textOf(positions));
            QVERIFY(writer.flush());
            QCOMPARE(contentOf(path), textOf(positions));
            positions.record(make("TEST1", "5132.00N"));
            writer.positionsChanged();
            // Closing writes what is left.
        }
        HeardPositions again;
        HeardPositionWriter writer(m_dir->path(), again, notices(), 60000);
        QCOMPARE(writer.readBack(), std::size_t { 2 });
        // The later latitude of TEST1 was never flushed, so it can only have come from the write
        // on closing.
        QCOMPARE(again.find("TEST1")->latitudeText, std::string("5132.00N"));
        QCOMPARE(again.find("TEST2")->latitudeText, std::string("5131.00N"));
        QVERIFY(!writer.leftAlone());
        QVERIFY(m_notices.isEmpty());
        // Nothing changed: nothing is written.
        const QByteArray before = contentOf(path);
        QVERIFY(writer.flush());
        QCOMPARE(contentOf(path), before);
    }

    // A file that an earlier version wrote keeps its positions.
    void aFileOfAnEarlierRunReadsBack()
    {
        QVERIFY(QFile::copy(RELAYWATCH_TEST_DATA "/standin/heard-STNPOS.OUT", stnpos()));
        HeardPositions positions;
        HeardPositionWriter writer(m_dir->path(), positions, notices(), 0);
        // Pins the format against a stored file instead of one written a moment ago: a change to
        // both writer and reader would pass the other tests but lose users' positions here.
        QCOMPARE(writer.readBack(), std::size_t { 45 });
        QCOMPARE(positions.find("IGATE3")->latitudeText, std::string("5200.17N"));
        QCOMPARE(positions.find("IGATE3")->path, HeardPacket::Path::Internet);
        QVERIFY(m_notices.isEmpty());
    }

    void foreignFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        QTest::newRow("records made by hand")
            << "STNPOS.OUT" << QByteArray("0|TEST1|/>|x|5130.00N|00010.00W|0|0|demo|x\r\n")
            << "not written by rwatch";
        QTest::newRow("empty") << "STNPOS.OUT" << QByteArray() << "not written by rwatch";
        QTest::newRow("marker with more on its line")
            << "STNPOS.OUT"
            << QByteArray::fromStdString(std::string(kHeardPositionMarker) + "!\r\n")
            << "not written by rwatch";
        // The exact name is free in this row, but a file whose name differs only in case counts as
        // being in the way, and nothing may be written beside it.
        QTest::newRow("lower-case name")
            << "stnpos.out" << QByteArray("0|TEST1|x|x|5130.00N|00010.00W|x|x|x|x\r\n")
            << "stnpos.out is there";
    }

    void foreignFileIsLeftAlone()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        const QString path = QDir(m_dir->path()).filePath(name);
        writeFile(path, bytes);
        {
            HeardPositions positions;
            HeardPositionWriter writer(m_dir->path(), positions, notices(), 0);
            // Known as soon as the writer exists, before anything is recorded or written.
            QVERIFY(writer.leftAlone());
            QCOMPARE(positions.size(), std::size_t { 0 });
            positions.record(make("TEST1", "5130.00N"));
            writer.positionsChanged();
            // Gives the event loop time for the write that positionsChanged might have set off;
            // the interval of 0 would allow it immediately.
            QTest::qWait(50);
            QVERIFY(!writer.flush());
            // Asked twice on purpose: both calls fail, but the user is told only once.
            QVERIFY(!writer.flush());
        }
        // Checked after the block has closed the writer, so the write on closing must have left
        // the file alone too.
        QCOMPARE(contentOf(path), bytes);
        QVERIFY(!QFile::exists(stnpos()) || name == QLatin1String("STNPOS.OUT"));
        QCOMPARE(m_notices.size(), 1);
        QVERIFY2(m_notices[0].contains(says), qPrintable(m_notices[0]));
        QVERIFY2(m_notices[0].contains("left alone"), qPrintable(m_notices[0]));
    }

    // The name is taken by a folder, which can be neither read nor replaced as a file. The notice
    // gives that as the reason, not the missing marker.
    void aFolderInTheWayIsLeftAlone()
    {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("STNPOS.OUT")));
        HeardPositions positions;
        HeardPositionWriter writer(m_dir->path(), positions, notices(), 0);
        positions.record(make("TEST1", "5130.00N"));
        QVERIFY(!writer.flush());
        QVERIFY(QFileInfo(stnpos()).isDir());
        QCOMPARE(m_notices.size(), 1);
        QVERIFY2(m_notices[0].contains("not a plain file"), qPrintable(m_notices[0]));
    }

    void aFileReplacedWhileRunningIsLeftAlone()
    {
        HeardPositions positions;
        HeardPositionWriter writer(m_dir->path(), positions, notices(), 0);
        positions.record(make("TEST1", "5130.00N"));
        QVERIFY(writer.flush());
        // Another program puts its own file in place.
        const QByteArray theirs("0|OTHER|x|x|5000.00N|00100.00E|x|x|x|x\r\n");
        // The writer's own file was there a moment ago, so having written it once is no licence to
        // overwrite it: the content has to be looked at again before a later write.
        writeFile(stnpos(), theirs);
        positions.record(make("TEST2", "5131.00N"));
        writer.positionsChanged();
        // Retried while the event loop runs, because the change is dealt with there and not inside
        // positionsChanged.
        QTRY_VERIFY(writer.leftAlone());
        QVERIFY(!writer.flush());
        QCOMPARE(contentOf(stnpos()), theirs);
        QCOMPARE(m_notices.size(), 1);
    }

    void aFailedWriteIsSaidOnceAndTriedAgain()
    {
        // A data folder that cannot exist: a plain file stands where it should be.
        const QString blocker = QDir(m_dir->path()).filePath(QStringLiteral("blocker"));
        writeFile(blocker, "x");
        HeardPositions positions;
        // The folder's path leads through a plain file, so it cannot be created, whatever rights
        // the user has.
        HeardPositionWriter writer(blocker + QStringLiteral("/data"), positions, notices(), 0);
        positions.record(make("TEST1", "5130.00N"));
        QVERIFY(!writer.flush());
        QVERIFY(!writer.flush());
        QCOMPARE(m_notices.size(), 1);
        QVERIFY2(m_notices[0].startsWith("cannot write the positions heard to"),
            qPrintable(m_notices[0]));
        // Unlike a foreign file, a failed write does not make the writer give up. Later calls try
        // again, and the repeated failure adds no second notice.
        QVERIFY(!writer.leftAlone());
    }

private:
    QString stnpos() const { return QDir(m_dir->path()).filePath(QStringLiteral("STNPOS.OUT")); }
    // The callback stores into this test object, which outlives the writers, as they are local to
    // the tests.
    HeardPositionWriter::Notice notices()
    {
        return [this](const QString& text) { m_notices.push_back(text); };
    }
    // A failed check returns from this helper only, but Qt Test still marks the running test as
    // failed.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_notices;
};

// No window is needed, only the event loop for the delayed writes, so the test runs without a
// display.
QTEST_GUILESS_MAIN(HeardPositionWriterTest)
#include "HeardPositionWriterTest.moc"
