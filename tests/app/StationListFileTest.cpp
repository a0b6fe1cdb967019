// The station list file without a window: reading, safe saving, the system's reasons for a
// failed save, writing in place where the folder takes no new file, and interrupted saves.
#include "app/StationListFile.h"
#include "app/ListRecoveryCopy.h"
#include "app/SafeFileWrite.h"

#include "tests/app/FileConditions.h"
#include "tests/support/FileContent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <sys/stat.h>

using namespace relaywatch;

namespace {

// The sizes matter to the tests below: kOld is 20 bytes and kNew 42, so a file-size limit can let
// the old list through and stop the new one.
const QByteArray kOld = "OLD1        \tRLY1,\r\n";
const QByteArray kNew = "NEW1        \tRLY1,GATE9:,\r\nNEW2        \t\r\n";

// A failed check returns from this helper only, and the calling test runs on with the failure
// recorded.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives 0 when the path can't be examined. Follows a link to its target.
ino_t inode(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

class StationListFileTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so every one starts with an empty folder
    // of its own.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void readGivesMissingLoadedOrFailed()
    {
        StationListFile file(list());
        // The argument is the most stations to load.
        QCOMPARE(file.read(3001).outcome, StationListRead::Outcome::Missing);

        write(list(), "TEST1\tRLY1,\r\nTEST2\t\r\nTEST3\tR3,\r\n\r\n");
        // With room for two, TEST1 and TEST2 are loaded and TEST3 is counted as not loaded. The
        // blank line at the end is not counted, or this would give 2.
        const StationListRead read = file.read(2);
        QCOMPARE(read.outcome, StationListRead::Outcome::Loaded);
        QCOMPARE(read.stations.size(), std::size_t(2));
        QCOMPARE(read.stations[1].callsign, std::string("TEST2"));
        QCOMPARE(read.linesNotLoaded, std::size_t(1));

        // The file has to go first so that a folder can take its name. Something that is there but
        // can't be read must give Failed, not Missing, with the system's reason.
        QVERIFY(QFile::remove(list()));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("rwatch.lst")));
        const StationListRead folder = file.read(3001);
        QCOMPARE(folder.outcome, StationListRead::Outcome::Failed);
        QCOMPARE(folder.error, QStringLiteral("Is a directory"));
        QVERIFY(folder.stations.empty());
    }

    void saveReplacesTheFileAndLeavesNothingElse()
    {
        write(list(), kOld);
        const StationListSave saved = StationListFile(list()).save(kNew);
        QVERIFY2(saved.saved, qPrintable(saved.error));
        QVERIFY(!saved.inPlace);
        QCOMPARE(fileContent(list()), kNew);
        // Hidden files are listed too, so a leftover temporary file with a leading dot would also
        // show.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { "rwatch.lst" });

        // Empty content is a valid save: it must leave an empty file, not refuse or keep the old
        // bytes.
        QVERIFY(StationListFile(list()).save({}).saved);
        QCOMPARE(fileContent(list()), QByteArray());
    }

    void aSaveThroughALinkWritesItsTarget()
    {
        const QString target = m_dir->filePath(QStringLiteral("kept.lst"));
        write(target, kOld);
        QVERIFY(QFile::link(target, list()));
        QVERIFY(StationListFile(list()).save(kNew).saved);
        QCOMPARE(fileContent(target), kNew);
        // Replacing the link itself by a new file would also make the list read correctly, so the
        // link is checked as well as the target.
        QVERIFY(QFileInfo(list()).isSymLink());
    }

    void failedSavesGiveTheSystemsReasonAndKeepTheOldFile_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("reason");
        QTest::newRow("list is a folder") << "folder"
                                          << "Is a directory";
        QTest::newRow("folder removed") << "removed"
                                        << "No such file or directory";
        QTest::newRow("dangling link") << "dangling"
                                       << "No such file or directory";
        QTest::newRow("file-size limit") << "limit"
                                         << "File too large";
        QTest::newRow("immutable folder and list") << "immutable"
                                                   << "Operation not permitted";
    }
    void failedSavesGiveTheSystemsReasonAndKeepTheOldFile()
    {
        QFETCH(QString, condition);
        QFETCH(QString, reason);
        QString path = list();
        // Stays true only for the conditions that begin with an old list on disk. In the others
        // there are no earlier bytes to compare.
        bool keepsOld = true;
        if (condition == QLatin1String("folder")) {
            QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("rwatch.lst")));
            keepsOld = false;
        } else if (condition == QLatin1String("removed")) {
            path = m_dir->filePath(QStringLiteral("gone/rwatch.lst"));
            keepsOld = false;
        } else if (condition == QLatin1String("dangling")) {
            // The link's target lies in a folder that was never made, so neither the target nor a
            // new file beside it can be created.
            QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("gone/rwatch.lst")), list()));
            keepsOld = false;
        } else {
            write(list(), kOld);
        }

        StationListSave saved;
        if (condition == QLatin1String("limit")) {
            // The limit is exactly the old list's 20 bytes, so the 42 new ones can't be written
            // whole.
            FileSizeLimit limit(static_cast<rlim_t>(kOld.size()));
            saved = StationListFile(path).save(kNew);
        } else if (condition == QLatin1String("immutable")) {
            // Both are needed: the folder refuses a new file beside the list, and the list itself
            // refuses to be written in place. With the folder alone immutable the save succeeds,
            // as the next test shows. Both guards end with this block, before cleanup() deletes
            // the folder.
            Immutable file(list());
            Immutable folder(m_dir->path());
            if (!file.made() || !folder.made())
                QSKIP("files cannot be made immutable here");
            saved = StationListFile(path).save(kNew);
        } else {
            saved = StationListFile(path).save(kNew);
        }
        QVERIFY(!saved.saved);
        QCOMPARE(saved.error, reason);
        if (keepsOld) {
            QCOMPARE(fileContent(list()), kOld);
            QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                QStringList { "rwatch.lst" });
        }
    }

    void aFolderThatTakesNoNewFileIsWrittenInPlace()
    {
        write(list(), kOld);
        // A save that swaps in a new file gives the path another inode. The same inode afterwards
        // shows that the existing file was written over.
        const ino_t before = inode(list());
        StationListSave saved;
        {
            Immutable folder(m_dir->path());
            if (!folder.made())
                QSKIP("folders cannot be made immutable here");
            saved = StationListFile(list()).save(kNew);
        }
        QVERIFY2(saved.saved, qPrintable(saved.error));
        QVERIFY(saved.inPlace);
        QCOMPARE(fileContent(list()), kNew);
        QCOMPARE(inode(list()), before);

        // Shorter content leaves no tail of the longer one.
        {
            // Going from 42 bytes back to 20 needs the file cut to its new length. Otherwise the
            // last 22 bytes of kNew would remain.
            Immutable folder(m_dir->path());
            QVERIFY(folder.made());
            QVERIFY(StationListFile(list()).save(kOld).saved);
        }
        QCOMPARE(fileContent(list()), kOld);
    }

    void aWriteInPlaceThatFailsPutsThePreviousBytesBack()
    {
        write(list(), kOld);
        StationListSave saved;
        {
            Immutable folder(m_dir->path());
            if (!folder.made())
                QSKIP("folders cannot be made immutable here");
            // The limit is 24 bytes: too few for the new 42, but enough for the old 20 to be put
            // back while the limit still holds.
            FileSizeLimit limit(static_cast<rlim_t>(kOld.size()) + 4);
            saved = StationListFile(list()).save(kNew);
        }
        QVERIFY(!saved.saved);
        QCOMPARE(saved.error, QStringLiteral("File too large"));
        QCOMPARE(fileContent(list()), kOld);
    }

    void interruptedSavesAreRemovedAndLookalikesKept()
    {
        // Ours in any case (the names earlier versions' clean-up missed among them), and those
        // of earlier versions.
        const QStringList leftovers { "rwatch.lst.saving-CSXEKI", "rwatch.lst.saving-Eppsss",
            "rwatch.lst.saving-jjibxz", "rwatch.lst.saving-Zc0uv9", "rwatch.lst.AbCdEf",
            "rwatch.lst.xYzzYx", "rwatch.lst.qqqqQq" };
        // Each name misses the pattern in one way. After "saving-" come seven characters, three,
        // or an underscore. Without it, the six letters are in one case or merely capitalised,
        // like a word someone might type, or there is a digit, or five or seven letters. The rest
        // are the list itself, an unsaved list and files of other names.
        const QStringList kept { "rwatch.lst.saving-backup2", "rwatch.lst.saving-AbC",
            "rwatch.lst.saving", "rwatch.lst.saving-AbCd_f", "rwatch.lst", "rwatch.lst.backup",
            "rwatch.lst.BACKUP", "rwatch.lst.Backup", "rwatch.lst.AbCd3f", "rwatch.lst.AbCdEfG",
            "rwatch.lst.AbCdE", "rwatch.lst.unsaved-20261222-120005", "other.lst.AbCdEf",
            "xrwatch.lst.AbCdEf" };
        for (const QString& name : leftovers + kept)
            write(m_dir->filePath(name), kOld);
        // The folder and the link both have a name of the shape that is removed, six letters in
        // mixed case. They must stay because they are not regular files.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("rwatch.lst.FoLder")));
        QVERIFY(QFile::link(list(), m_dir->filePath(QStringLiteral("rwatch.lst.LiNked"))));

        // The order of the returned paths is not part of the promise, so both sides are sorted
        // before comparing.
        QStringList removed = StationListFile(list()).removeInterruptedSaves();
        removed.sort();
        QStringList expected;
        for (const QString& name : leftovers)
            expected << m_dir->filePath(name);
        expected.sort();
        QCOMPARE(removed, expected);
        QStringList left
            = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QStringList expectedLeft = kept + QStringList { "rwatch.lst.FoLder", "rwatch.lst.LiNked" };
        left.sort();
        expectedLeft.sort();
        QCOMPARE(left, expectedLeft);
    }

    // A save cut short leaves its temporary file under our own name; the next start removes it,
    // also when the list is a link: there it lies beside the link's target.
    void aSavesTemporaryFileIsOursAndIsRemovedBesideALinksTarget()
    {
        QTemporaryDir elsewhere;
        const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("kept.lst"));
        write(target, kOld);
        QVERIFY(QFile::link(target, list()));
        // Both names are built on the target's name, kept.lst, not on the link's name, rwatch.lst.
        // The clean-up has to resolve the link before it looks for either.
        const QStringList leftovers { QDir(elsewhere.path()).filePath("kept.lst.saving-ZCNUVO"),
            QDir(elsewhere.path()).filePath("kept.lst.AbCdEf") };
        for (const QString& leftover : leftovers)
            write(leftover, kOld);
        QStringList removed = StationListFile(list()).removeInterruptedSaves();
        removed.sort();
        QStringList expected = leftovers;
        expected.sort();
        QCOMPARE(removed, expected);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList { "kept.lst" });

        // The link is kept, its target written, and nothing is left in either folder.
        QVERIFY(StationListFile(list()).save(kNew).saved);
        QCOMPARE(fileContent(target), kNew);
        QVERIFY(QFileInfo(list()).isSymLink());
        // The System filter also lists broken links, so the link would appear here even if the
        // save had lost its target.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::System),
            QStringList { "rwatch.lst" });
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList { "kept.lst" });
    }

    // An in-place save cut short: the recovery copy it made first is whole, so the next read
    // puts it in place, says so and removes it. A copy equal to the list (the save had ended)
    // just goes.
    void aListTornInPlaceIsPutRightFromItsCopy()
    {
        write(list(), kOld);
        const RecoveryCopy copy = writeRecoveryCopy(saveTarget(list()), kNew);
        QVERIFY(!copy.path().isEmpty());
        // The copy has to lie outside the list's folder, since writing in place is for folders
        // that take no new file.
        QVERIFY(!copy.path().startsWith(m_dir->path()));
        // The first bytes new, the rest old.
        write(list(), kNew.left(10) + kOld.mid(10));
        // The torn file is itself well formed: ten bytes of kNew and ten of kOld make one line,
        // NEW1 with RLY1. Finding two stations therefore shows that the copy was used and not the
        // torn list.
        const StationListRead read = StationListFile(list()).read(3001);
        QCOMPARE(read.outcome, StationListRead::Outcome::Loaded);
        QCOMPARE(read.stations.size(), std::size_t(2));
        QCOMPARE(read.stations[0].callsign, std::string("NEW1"));
        QVERIFY2(read.notice.contains("was being written over in place when rwatch last ended: "
                                      "it is put right from "
                     + QDir::toNativeSeparators(copy.path())),
            qPrintable(read.notice));
        // The repair must reach the disk as well as the returned stations, because the copy is
        // gone after this read.
        QCOMPARE(fileContent(list()), kNew);
        QVERIFY(!QFileInfo::exists(copy.path()));

        // The list already holds kNew here, so copy and list are equal and there is nothing to
        // tell the user.
        const RecoveryCopy done = writeRecoveryCopy(saveTarget(list()), kNew);
        const StationListRead again = StationListFile(list()).read(3001);
        QVERIFY(again.notice.isEmpty());
        QVERIFY(!QFileInfo::exists(done.path()));
        QCOMPARE(fileContent(list()), kNew);
    }

    void qtsTemporaryNamesHaveTheShapeThatIsRemoved()
    {
        // QSaveFile and QTemporaryFile name their files from the same template.
        QStringList made;
        for (int i = 0; i < 16; ++i) {
            QTemporaryFile file(list());
            // Without this each file would be deleted at the end of its loop turn, and the
            // clean-up below would find nothing.
            file.setAutoRemove(false);
            QVERIFY(file.open());
            made << QFileInfo(file.fileName()).fileName();
        }
        // Names in one case or only capitalised are passed over. If the letters are drawn evenly
        // that is about 3 names in 64, less than one of these 16, so asking for eight leaves a
        // wide margin.
        const QStringList removed = StationListFile(list()).removeInterruptedSaves();
        for (const QString& name : made)
            QVERIFY2(QRegularExpression(QStringLiteral("^rwatch\\.lst\\.[A-Za-z]{6}$"))
                         .match(name)
                         .hasMatch(),
                qPrintable(name));
        // All but the rare name in one case, or capitalised, are recognised.
        QVERIFY2(removed.size() >= 8, qPrintable(made.join(' ')));
    }

    void anUnsavedListGetsANameOfItsOwn()
    {
        const QDateTime when(QDate(2026, 12, 22), QTime(12, 0, 5));
        const QString first = StationListFile::unsavedPath(list(), when);
        QCOMPARE(first, list() + QStringLiteral(".unsaved-20261222-120005"));
        // With the first name taken, the same second must give another name, so that a second
        // unsaved list does not overwrite the first.
        write(first, kOld);
        QCOMPARE(StationListFile::unsavedPath(list(), when),
            list() + QStringLiteral(".unsaved-20261222-120005-2"));
    }

private:
    // Valid only between init() and cleanup(), while the folder exists.
    QString list() const { return m_dir->filePath(QStringLiteral("rwatch.lst")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// No window is made here, so the test runs without a display.
QTEST_GUILESS_MAIN(StationListFileTest)
#include "StationListFileTest.moc"
