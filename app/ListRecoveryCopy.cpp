/*
 * Keeps a second copy of a list's new content while the list is written over in place, and uses it
 * at start-up to finish a save that was cut short. Saving and recovery find the same copy because
 * both walk the same folders and derive the file name from the target path. A copy still present
 * therefore marks a save that did not run to its end.
 */
#include "app/ListRecoveryCopy.h"

#include "app/SafeFileWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace relaywatch {

namespace {

// Where copies may go, the user's data location first.
QStringList copyFolders()
{
    QStringList folders;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty())
        folders << data;
    folders << QDir::tempPath();
    return folders;
}

QString copyName(const QString& target)
{
    // The path's text is hashed, so both sides must spell it alike: "/a/rwatch.lst" and
    // "/a/../a/rwatch.lst" give different names. 16 hex digits keep the first 8 bytes of the hash.
    const QByteArray hash
        = QCryptographicHash::hash(QFile::encodeName(target), QCryptographicHash::Sha256);
    return QStringLiteral("rwatch-in-place-%1.lst").arg(QString::fromLatin1(hash.toHex().left(16)));
}

bool readWhole(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    // readAll() returns what it got before an error, so only the error state tells a whole read
    // from a part.
    return file.error() == QFileDevice::NoError;
}

} // namespace

void RecoveryCopy::remove() const
{
    if (m_path.isEmpty())
        return;
    QFile::remove(m_path);
    // Syncing the folder makes the removal itself last, so that a copy already done with does not
    // come back after a power cut.
    syncFolder(QFileInfo(m_path).absolutePath());
}

RecoveryCopy writeRecoveryCopy(const QString& target, const QByteArray& content)
{
    for (const QString& folder : copyFolders()) {
        if (!QDir().mkpath(folder))
            continue;
        const QString path = QDir(folder).filePath(copyName(target));
        const WholeWrite written = replaceWhole(path, content);
        // The first folder in which the copy takes its name is used; when none does, the caller
        // gets an empty path.
        if (written.renamed)
            return RecoveryCopy(path);
    }
    return {};
}

ListRecovery recoverInPlaceSave(const QString& target)
{
    ListRecovery result;
    for (const QString& folder : copyFolders()) {
        const QString path = QDir(folder).filePath(copyName(target));
        // A copy whose own writing was cut short: the list was not touched yet.
        removeTemporaryFiles(path);
        const QFileInfo copyInfo(path);
        if (!copyInfo.isFile())
            continue;
        QByteArray copy;
        QByteArray list;
        const QString shownList = QDir::toNativeSeparators(target);
        const QString shownCopy = QDir::toNativeSeparators(path);
        if (!readWhole(path, copy)) {
            result.error = QStringLiteral("a save in place of it was cut short, and its recovery "
                                          "copy %1 cannot be read")
                               .arg(shownCopy);
            return result;
        }
        // A list that is gone was removed by someone since: its copy is of no use.
        if (!QFileInfo(target).isFile()) {
            RecoveryCopy(path).remove();
            continue;
        }
        if (readWhole(target, list) && list == copy) {
            // The save ended before its copy was removed.
            RecoveryCopy(path).remove();
            continue;
        }
        const InPlaceWrite written = writeInPlace(target, copy);
        if (!written.error.isEmpty()) {
            result.error = QStringLiteral("a save in place of it was cut short, and its recovery "
                                          "copy %1 could not be put in place: %2")
                               .arg(shownCopy, written.error);
            // The copy is left in place on failure, so a later start can try again.
            return result;
        }
        RecoveryCopy(path).remove();
        result.notice = QStringLiteral("the station list %1 was being written over in place when "
                                       "rwatch last ended: it is put right from %2")
                            .arg(shownList, shownCopy);
    }
    return result;
}

} // namespace relaywatch
