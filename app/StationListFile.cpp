#include "app/StationListFile.h"

#include "app/ListRecoveryCopy.h"
#include "app/SafeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace relaywatch {

namespace {

StationListSave failed(const QString& reason)
{
    return { false, false, reason };
}

// What a path that is not a regular file is, in a few words.
QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// Reads the regular file at path whole. Opened without waiting (a FIFO put there meanwhile
// would block a plain open) and checked on the open descriptor, so what is read is what was
// checked. False with error set when it is not a regular file or cannot be read.
bool readRegularFile(const QString& path, QByteArray& bytes, QString& error)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = systemReason(errno);
        return false;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        error = systemReason(errno);
        ::close(fd);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = systemReason(EISDIR);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = QStringLiteral("it is %1, not a regular file").arg(kindOf(info.st_mode));
        ::close(fd);
        return false;
    }
    // Judged by its size before a byte is read: no list of stations is that large.
    if (static_cast<std::size_t>(info.st_size) > kMaxListFileBytes) {
        error = QStringLiteral("the file is damaged: it holds %1 bytes, more than any list of "
                               "stations")
                    .arg(static_cast<qint64>(info.st_size));
        ::close(fd);
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = file.errorString();
        ::close(fd);
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}

// The leftovers of interrupted saves beside target: ours, named exactly; and those of earlier
// versions, which let QSaveFile name the file (a dot and six random letters). A name of that
// length in one case only, or capitalised like a word, is more likely a copy a person made
// ("rwatch.lst.backup"), so it is left alone.
QStringList removeLeftoversBeside(const QString& target)
{
    QStringList removed = removeTemporaryFiles(target);
    const QFileInfo list(target);
    const QRegularExpression earlier(QStringLiteral("^%1\\.(?=[A-Za-z]*[a-z])(?=[A-Za-z]*[A-Z])"
                                                    "(?![A-Z][a-z]{5}$)[A-Za-z]{6}$")
                                         .arg(QRegularExpression::escape(list.fileName())));
    const QDir folder = list.absoluteDir();
    const QStringList names = folder.entryList({ list.fileName() + QStringLiteral(".??????") },
        QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        if (earlier.match(name).hasMatch() && QFile::remove(path))
            removed << path;
    }
    return removed;
}

} // namespace

StationListFile::StationListFile(QString path)
    : m_path(std::move(path))
{
}

StationListRead StationListFile::read(std::size_t maxStations) const
{
    StationListRead result;
    const QFileInfo info(m_path);
    // A link to nothing counts as no file; a save then says why it cannot write there.
    if (!info.exists())
        return result;
    result.outcome = StationListRead::Outcome::Failed;
    // An in-place save cut short is put right before anything is read.
    const QString target = saveTarget(m_path);
    if (const ListRecovery recovery = recoverInPlaceSave(target); !recovery.error.isEmpty()) {
        result.error = recovery.error;
        return result;
    } else {
        result.notice = recovery.notice;
    }

    QByteArray bytes;
    if (!readRegularFile(m_path, bytes, result.error))
        return result;
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (const std::string damage = listFileDamage(view); !damage.empty()) {
        result.error
            = QStringLiteral("the file is damaged: %1").arg(QString::fromStdString(damage));
        return result;
    }
    result.outcome = StationListRead::Outcome::Loaded;
    result.stations = parseListFile(view, maxStations, &result.linesNotLoaded);
    return result;
}

StationListSave StationListFile::save(const QByteArray& content) const
{
    const QString target = saveTarget(m_path);
    const QFileInfo info(target);
    if (info.isDir())
        return failed(systemReason(EISDIR));
    if (info.exists())
        if (const int denied = writeDenied(target))
            return failed(systemReason(denied));

    const WholeWrite whole = replaceWhole(target, content);
    if (!whole.created) {
        // The temporary file could not be made: where the folder takes no new file (EACCES;
        // EPERM where it is immutable) but the list may be written, it is written in place.
        if ((whole.error == EACCES || whole.error == EPERM) && info.isFile())
            return saveInPlace(target, content, systemReason(whole.error));
        return failed(systemReason(whole.error));
    }
    if (!whole.renamed)
        return failed(systemReason(whole.error));
    if (whole.error)
        return failed(QStringLiteral("saved, but the folder could not be synced: %1")
                          .arg(systemReason(whole.error)));
    return { true, false, {} };
}

StationListSave StationListFile::saveInPlace(
    const QString& target, const QByteArray& content, const QString& whyNotReplaced) const
{
    if (writeDenied(target))
        return failed(whyNotReplaced);
    // The new content is kept elsewhere first: a write cut short here is put right at the next
    // read from that copy.
    const RecoveryCopy copy = writeRecoveryCopy(target, content);
    const InPlaceWrite written = writeInPlace(target, content);
    if (written.error.isEmpty()) {
        copy.remove();
        return { true, true, {} };
    }
    if (written.opened && !written.previousPutBack) {
        // Torn, and the previous bytes could not be put back: the copy puts the new ones in
        // place at the next start.
        return failed(
            written.error + QStringLiteral("; the previous content could not be put back"));
    }
    copy.remove();
    return failed(written.opened ? written.error : whyNotReplaced);
}

QStringList StationListFile::removeInterruptedSaves() const
{
    QStringList removed = removeLeftoversBeside(m_path);
    const QString target = saveTarget(m_path);
    if (QFileInfo(target).absoluteFilePath() != QFileInfo(m_path).absoluteFilePath())
        removed += removeLeftoversBeside(target);
    return removed;
}

QString StationListFile::unsavedPath(const QString& path, const QDateTime& when)
{
    const QString base
        = path + QStringLiteral(".unsaved-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

} // namespace relaywatch
