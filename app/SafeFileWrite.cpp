#include "app/SafeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace relaywatch {

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// 0, or the errno of a write that failed. A write that stops part-way is tried again for the
// rest, so that the device reports the system's reason instead of a short count.
int writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written
            = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        done += written;
    }
    return 0;
}

// 0 when what was written to fd is on disk; a file system that cannot sync (EINVAL) counts.
int syncData(int fd)
{
    return ::fdatasync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

QString randomSuffix()
{
    static constexpr char kCharacters[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(kCharacters[QRandomGenerator::global()->bounded(62)]);
    return suffix;
}

// Writes bytes at the start of fd, cuts the rest and syncs; 0 or the errno.
int writeFromStart(int fd, const QByteArray& bytes)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return errno;
    if (const int error = writeAll(fd, bytes))
        return error;
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        return errno;
    return ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

} // namespace

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int writeDenied(const QString& path)
{
    return ::access(encoded(path).constData(), W_OK) == 0 ? 0 : errno;
}

QString saveTarget(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    // As the system does, a chain of links is followed to a bound.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            break;
        current = info.symLinkTarget();
    }
    return current;
}

int syncFolder(const QString& folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return result;
}

QStringList removeTemporaryFiles(const QString& target)
{
    const QFileInfo file(target);
    const QRegularExpression ours(
        QStringLiteral("^%1%2[A-Za-z0-9]{6}$")
            .arg(QRegularExpression::escape(file.fileName()), QLatin1String(kSavingInfix)));
    QStringList removed;
    const QDir folder = file.absoluteDir();
    const QStringList names
        = folder.entryList({ file.fileName() + QLatin1String(kSavingInfix) + QStringLiteral("*") },
            QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        if (ours.match(name).hasMatch() && QFile::remove(path))
            removed << path;
    }
    return removed;
}

WholeWrite replaceWhole(const QString& target, const QByteArray& content)
{
    WholeWrite result;
    QString temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target + QLatin1String(kSavingInfix) + randomSuffix();
        fd = ::open(encoded(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    result.created = true;
    // The new list keeps the permissions the old one had.
    struct stat previous { };
    if (::stat(encoded(target).constData(), &previous) == 0 && S_ISREG(previous.st_mode))
        ::fchmod(fd, previous.st_mode & 07777);

    int error = writeAll(fd, content);
    // Synced before it takes the name: a disk that loses the write (EIO) fails the save while
    // the old list is still in place.
    if (!error)
        error = syncData(fd);
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(encoded(temporary).constData(), encoded(target).constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(encoded(temporary).constData());
        result.error = error;
        return result;
    }
    result.renamed = true;
    // The folder the rename happened in: the link's target's where the list is a link.
    result.error = syncFolder(QFileInfo(target).absolutePath());
    return result;
}

InPlaceWrite writeInPlace(const QString& target, const QByteArray& content)
{
    InPlaceWrite result;
    const int fd = ::open(encoded(target).constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.error = systemReason(errno);
        return result;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.error = systemReason(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        ::close(fd);
        return result;
    }
    result.opened = true;
    // Kept to put back if the new content does not fit.
    QByteArray previous;
    {
        QFile file;
        if (!file.open(
                fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
            result.error = file.errorString();
            ::close(fd);
            result.opened = false;
            return result;
        }
        previous = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            result.error = file.errorString();
            ::close(fd);
            result.opened = false;
            return result;
        }
    }
    if (const int error = writeFromStart(fd, content)) {
        result.error = systemReason(error);
        result.previousPutBack = writeFromStart(fd, previous) == 0;
    }
    ::close(fd);
    return result;
}

} // namespace relaywatch
