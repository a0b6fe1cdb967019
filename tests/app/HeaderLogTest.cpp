/*
 * Checks, on real files in temporary folders, that a header log adds each given line to rwatch.log
 * byte for byte, and returns false with the system's error text when it cannot. The time stamp is
 * a separate static function of a time and a locale, so its cases run from a data table without
 * touching a file. Each file case makes its own folder and log, so the cases share nothing but the
 * two constant times.
 */
#include "app/HeaderLog.h"

#include "tests/support/FileContent.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace relaywatch;

namespace {

// The two times bring out padding and the 12-hour clock: noon has to read 12 PM, and the evening's
// one-digit day and month show which locales pad with zeros.
const QDateTime kNoon(QDate(2026, 12, 22), QTime(12, 0, 5));
const QDateTime kEvening(QDate(2027, 1, 3), QTime(21, 7, 9));

} // namespace

class HeaderLogTest : public QObject {
    Q_OBJECT

private slots:
    void appendsEachLineAsGivenCreatingTheFile()
    {
        QTemporaryDir folder;
        HeaderLog log(folder.path());
        std::string error;
        QVERIFY(log.append("12/22/2026 12:00:05 PM|Added|TEST1|TEST1>APRS,RLY1:|\r\n", error));
        QVERIFY(log.append("12/22/2026 12:00:05 PM|Excluded|TEST3|TEST3>APRS,TCPIP*:|\r\n", error));

        QCOMPARE(fileContent(QDir(folder.path()).filePath("rwatch.log")),
            QByteArray("12/22/2026 12:00:05 PM|Added|TEST1|TEST1>APRS,RLY1:|\r\n"
                       "12/22/2026 12:00:05 PM|Excluded|TEST3|TEST3>APRS,TCPIP*:|\r\n"));
        QVERIFY(error.empty());
    }

    // The date, then the time of day with seconds, in the locale's own order and words.
    void timeStampsAreTheLocalesGeneralDate_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("C") << "C" << kNoon << "22 Dec 2026 12:00:05";
        QTest::newRow("en_US noon") << "en_US" << kNoon << "12/22/2026 12:00:05 PM";
        QTest::newRow("en_US evening") << "en_US" << kEvening << "1/3/2027 9:07:09 PM";
        QTest::newRow("de_DE") << "de_DE" << kNoon << "22.12.2026 12:00:05";
        QTest::newRow("de_DE evening") << "de_DE" << kEvening << "03.01.2027 21:07:09";
        QTest::newRow("en_GB") << "en_GB" << kEvening << "03/01/2027 21:07:09";
        // The locale puts its time zone first; it goes with its space.
        QTest::newRow("zh_CN") << "zh_CN" << kEvening << "2027/1/3 21:07:09";
    }
    void timeStampsAreTheLocalesGeneralDate()
    {
        QFETCH(QString, locale);
        QFETCH(QDateTime, when);
        QFETCH(QString, stamp);
        QCOMPARE(HeaderLog::generalDate(when, QLocale(locale)), stamp);
    }

    void keepsEarlierContentAndEightBitBytes()
    {
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath("rwatch.log");
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("earlier line\r\n");
        // close() writes out QFile's buffer, so the earlier line is on disk before the log appends
        // to it.
        existing.close();

        HeaderLog log(folder.path());
        std::string error;
        // 0xE9 and 0xFF followed by ASCII are not valid UTF-8, so a detour through a UTF-8 string
        // would change them; the comparison is by bytes.
        QVERIFY(log.append("22 Dec 2026 12:00:05|Added|T\xE9ST|T\xE9ST>APRS,R\xFF|\r\n", error));
        QCOMPARE(fileContent(path),
            QByteArray(
                "earlier line\r\n22 Dec 2026 12:00:05|Added|T\xE9ST|T\xE9ST>APRS,R\xFF|\r\n"));
    }

    // The line is not written and the system's reason is given; the writer reports it
    // (HeaderLogWriterTest).
    void unwritableLogGivesTheSystemsReason()
    {
        QTemporaryDir folder;
        const QString missing = QDir(folder.path()).filePath("missing-folder");
        // A log can be made for a folder that does not exist: the failure comes with append, which
        // creates the file but not its folder.
        HeaderLog log(missing);
        std::string error;
        QVERIFY(!log.append("line\r\n", error));
        QCOMPARE(error, std::string("No such file or directory"));
        QCOMPARE(log.path(), missing.toStdString() + "/rwatch.log");
        QVERIFY(!QFile::exists(log.filePath()));
    }
};
QTEST_GUILESS_MAIN(HeaderLogTest)
#include "HeaderLogTest.moc"
