#include "app/StationListFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace relaywatch {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of bytes. A write that stops part-way is tried again for the rest, so that the
// device reports the system's reason instead of a short count with no error.
bool writeAll(QFileDevice& file, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// 0 when the folder's entries are on disk; otherwise the errno. A file system that cannot
// sync a folder (EINVAL) counts as synced; so does every folder where there is no such call.
int syncFolder([[maybe_unused]] const QString& folder)
{
#ifdef Q_OS_UNIX
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return result;
#else
    return 0;
#endif
}

// 0 when what was written to the open file fd is on disk; otherwise the errno. A file system
// that cannot sync (EINVAL) counts as synced; so does every system where there is no such call.
int syncData([[maybe_unused]] int fd)
{
#ifdef Q_OS_UNIX
    return ::fdatasync(fd) == 0 || errno == EINVAL ? 0 : errno;
#else
    return 0;
#endif
}

// 0 when the file may be written; otherwise why not.
int writeDenied(const QString& path)
{
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0 ? 0 : errno;
#else
    return QFileInfo(path).isWritable() ? 0 : EACCES;
#endif
}

// Puts what was written to file on disk.
bool syncFile(QFile& file)
{
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return file.flush();
#endif
}

StationListSave failed(const QString& reason)
{
    return { false, false, reason };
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
    if (!info.exists())
        return result;
    result.outcome = StationListRead::Outcome::Failed;
    if (info.isDir()) {
        result.error = systemReason(EISDIR);
        return result;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    result.outcome = StationListRead::Outcome::Loaded;
    result.stations
        = parseListFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            maxStations, &result.linesNotLoaded);
    return result;
}

StationListSave StationListFile::save(const QByteArray& content) const
{
    // QSaveFile's own words for these two name no system reason.
    const QFileInfo target(m_path);
    if (target.isDir())
        return failed(systemReason(EISDIR));
    if (target.exists())
        if (const int denied = writeDenied(m_path))
            return failed(systemReason(denied));

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // The temporary file could not be made. QSaveFile's direct-write fallback would cover
        // EACCES only, and truncates before it writes; an immutable folder gives EPERM.
        const int cause = errno;
        const QString reason = file.errorString();
        if ((cause == EACCES || cause == EPERM) && target.isFile())
            return saveInPlace(content, reason);
        return failed(reason);
    }
    if (!writeAll(file, content)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(reason);
    }
    // QSaveFile::commit syncs too but drops the result: a disk that loses the write (EIO)
    // would pass for a save. Synced here, a failure keeps the old list in place.
    if (const int error = syncData(file.handle())) {
        file.cancelWriting();
        return failed(systemReason(error));
    }
    if (!file.commit())
        return failed(file.errorString());
    if (const int error = syncFolder(QFileInfo(file.fileName()).absolutePath()))
        return failed(QStringLiteral("saved, but the folder could not be synced: %1")
                          .arg(systemReason(error)));
    return { true, false, {} };
}

StationListSave StationListFile::saveInPlace(
    const QByteArray& content, const QString& whyNotReplaced) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return failed(whyNotReplaced);
    // Kept to put back if the new content does not fit.
    const QByteArray previous = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());

    const auto writeAt0 = [&file](const QByteArray& bytes) {
        return file.seek(0) && writeAll(file, bytes) && file.resize(bytes.size()) && syncFile(file);
    };
    if (writeAt0(content))
        return { true, true, {} };
    const QString reason
        = file.error() != QFileDevice::NoError ? file.errorString() : systemReason(errno);
    file.unsetError();
    if (!writeAt0(previous))
        return failed(reason + QStringLiteral("; the previous content could not be put back"));
    return failed(reason);
}

QStringList StationListFile::removeInterruptedSaves() const
{
    const QFileInfo list(m_path);
    // QSaveFile names its temporary file after the list, a dot and six random letters. A name
    // in one case only, or capitalised like a word, is more likely a copy a person made
    // ("rwatch.lst.backup"), so it is left alone.
    const QRegularExpression temporary(QStringLiteral("^%1\\.(?=[A-Za-z]*[a-z])(?=[A-Za-z]*[A-Z])"
                                                      "(?![A-Z][a-z]{5}$)[A-Za-z]{6}$")
                                           .arg(QRegularExpression::escape(list.fileName())));
    QStringList removed;
    const QDir folder = list.absoluteDir();
    const QStringList names = folder.entryList({ list.fileName() + QStringLiteral(".??????") },
        QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!temporary.match(name).hasMatch())
            continue;
        const QString path = folder.filePath(name);
        if (QFile::remove(path))
            removed << path;
    }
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
