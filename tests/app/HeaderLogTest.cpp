#include "HeaderLog.h"

#include "../support/FileContent.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace relaywatch;

namespace {

const QDateTime kNoon(QDate(2026, 12, 22), QTime(12, 0, 5));

} // namespace

class HeaderLogTest : public QObject {
    Q_OBJECT

private slots:
    void appendsOneLinePerCallWithCrLf()
    {
        QTemporaryDir folder;
        HeaderLog log(folder.path(), [] { return kNoon; });
        QVERIFY(log.append("Added", "TEST1", "TEST1>APRS,RLY1,WIDE2-1,qAR,GATE9:"));
        QVERIFY(log.append("Excluded", "TEST3", "TEST3>APRS,TCPIP*,qAC,GATE5:"));

        const QByteArray stamp
            = QLocale::system().toString(kNoon, QLocale::ShortFormat).toLocal8Bit();
        QCOMPARE(fileContent(QDir(folder.path()).filePath("rwatch.log")),
            stamp + "|Added|TEST1|TEST1>APRS,RLY1,WIDE2-1,qAR,GATE9:|\r\n" + stamp
                + "|Excluded|TEST3|TEST3>APRS,TCPIP*,qAC,GATE5:|\r\n");
    }

    void keepsEarlierContentAndEightBitBytes()
    {
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath("rwatch.log");
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("earlier line\r\n");
        existing.close();

        HeaderLog log(folder.path(), [] { return kNoon; });
        QVERIFY(log.append("Added", "T\xE9ST", "T\xE9ST>APRS,R\xFF"));
        QVERIFY(fileContent(path).startsWith("earlier line\r\n"));
        QVERIFY(fileContent(path).endsWith("|Added|T\xE9ST|T\xE9ST>APRS,R\xFF|\r\n"));
    }

    void unwritableLogReportsFailureAndCarriesOn()
    {
        QTemporaryDir folder;
        HeaderLog log(QDir(folder.path()).filePath("missing-folder"), [] { return kNoon; });
        QVERIFY(!log.append("Added", "TEST1", "TEST1>APRS"));
        QVERIFY(!log.append("Added", "TEST2", "TEST2>APRS"));
        QVERIFY(!QFile::exists(log.path()));
    }
};

QTEST_GUILESS_MAIN(HeaderLogTest)
#include "HeaderLogTest.moc"
