/*
 * Keeps the heard positions saved in a folder's STNPOS.OUT and, when constructed, reads back a
 * file that rwatch wrote earlier. The file is examined again before each write; one not recognised
 * as rwatch's own ends all saving by this object, with a notice. flush compares the version of the
 * positions with the one last written, so unchanged positions cost no write.
 */
#include "standin/positions/HeardPositionWriter.h"

#include "standin/positions/HeardPositionFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace relaywatch {

namespace {

// Enough to hold the marker line and its line end.
constexpr qint64 kFirstLineBytes = 256;

} // namespace

HeardPositionWriter::HeardPositionWriter(
    const QString& folder, HeardPositions& positions, Notice notice, int intervalMs)
    : m_folder(folder)
    , m_path(QDir(folder).filePath(QStringLiteral("STNPOS.OUT")))
    , m_positions(positions)
    , m_notice(std::move(notice))
    , m_intervalMs(intervalMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { flush(); });

    QString reason;
    QFile file(m_path);
    switch (examine(&reason, &file)) {
    case Found::None:
        break;
    case Found::Ours:
        readBackFrom(file);
        break;
    case Found::Foreign:
        // This calls the notice while the constructor still runs, so whatever the notice uses must
        // be ready before then.
        leaveAlone(reason);
        break;
    }
    // Taken after the read-back, whose records go into the same positions, so that they do not
    // count as changes still to be written.
    m_writtenVersion = m_positions.version();
}

HeardPositionWriter::~HeardPositionWriter()
{
    // Saves late changes, so the positions and whatever the notice uses must still exist at this
    // point.
    flush();
}

bool HeardPositionWriter::flush()
{
    m_timer.stop();
    if (m_foreign)
        return false;
    // After a failure the write is tried again even if the versions match.
    if (m_positions.version() == m_writtenVersion && m_lastFailure.isEmpty())
        return true;

    // Someone may have put a file of their own there since the last look.
    QString reason;
    if (examine(&reason, nullptr) == Found::Foreign) {
        leaveAlone(reason);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the real one in commit, so a failed write
    // leaves the earlier file as it was.
    QSaveFile file(m_path);
    bool written = file.open(QIODevice::WriteOnly)
        && writeHeardPositionFile(m_positions, [&file](std::string_view piece) {
               // A short write counts as refused and makes writeHeardPositionFile stop.
               return file.write(piece.data(), static_cast<qint64>(piece.size()))
                   == static_cast<qint64>(piece.size());
           });
    written = written && file.commit();
    // Started after failed attempts too, so that armTimer spaces retries like ordinary writes.
    m_sinceWrite.start();
    if (!written) {
        const QString failure = file.errorString();
        file.cancelWriting();
        // One word per distinct failure; the next change tries again.
        if (failure != m_lastFailure)
            m_notice(QStringLiteral("cannot write the positions heard to %1: %2")
                         .arg(QDir::toNativeSeparators(m_path), failure));
        // An empty m_lastFailure stands for success, so a failure without a text is given one.
        m_lastFailure = failure.isEmpty() ? QStringLiteral("unknown error") : failure;
        return false;
    }
    m_lastFailure.clear();
    m_writtenVersion = m_positions.version();
    return true;
}

HeardPositionWriter::Found HeardPositionWriter::examine(QString* reason, QFile* opened) const
{
    const QDir folder(m_folder);
    // The lookup takes either spelling, so a file of someone else's under either is theirs.
    const QString lower = folder.filePath(QStringLiteral("stnpos.out"));
    const QFileInfo info(m_path);
    // Where file names ignore case, both spellings find the same file; the lower one counts only
    // if the upper one is absent.
    if (QFileInfo::exists(lower) && !info.exists()) {
        *reason = QStringLiteral("%1 is there").arg(QDir::toNativeSeparators(lower));
        return Found::Foreign;
    }
    // A link to a missing target does not "exist" but still occupies the name; it goes on to the
    // next test and is treated as foreign.
    if (!info.exists() && !info.isSymLink())
        return Found::None;
    if (!info.isFile()) {
        *reason = QStringLiteral("%1 is not a plain file").arg(QDir::toNativeSeparators(m_path));
        return Found::Foreign;
    }
    QFile own(m_path);
    // With opened given, the caller goes on reading through the very handle that was examined;
    // otherwise the local file closes on return.
    QFile& file = opened ? *opened : own;
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("%1 cannot be read to tell (%2)")
                      .arg(QDir::toNativeSeparators(m_path), file.errorString());
        return Found::Foreign;
    }
    const QByteArray start = file.read(kFirstLineBytes);
    if (!isHeardPositionFile(
            std::string_view(start.constData(), static_cast<std::size_t>(start.size())))) {
        *reason
            = QStringLiteral("%1 was not written by rwatch").arg(QDir::toNativeSeparators(m_path));
        return Found::Foreign;
    }
    return Found::Ours;
}

void HeardPositionWriter::readBackFrom(QFile& file)
{
    // In pieces: a full book's file is never held in memory beside the positions it holds.
    HeardPositionFileReader reader(m_positions);
    // examine has already read the first bytes through this handle.
    file.seek(0);
    QByteArray piece(static_cast<qsizetype>(kHeardPositionPieceBytes), Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(piece.data(), piece.size());
        // Both the end (0) and a read error (-1) stop the loop; records read until then are kept.
        if (got <= 0)
            break;
        reader.feed(std::string_view(piece.constData(), static_cast<std::size_t>(got)));
    }
    reader.finish();
    m_readBack = reader.read();
}

void HeardPositionWriter::armTimer()
{
    // Before the first write the interval counts as already past, so the timer fires at once. With
    // an interval of 5000 and a write 2000 ms ago, it waits 3000.
    const qint64 since = m_sinceWrite.isValid() ? m_sinceWrite.elapsed() : m_intervalMs;
    m_timer.start(static_cast<int>(std::max<qint64>(0, m_intervalMs - since)));
}

void HeardPositionWriter::leaveAlone(const QString& reason)
{
    if (m_foreign)
        return;
    // From here on flush returns at its first test, and a second call gives no second notice.
    m_foreign = true;
    m_timer.stop();
    m_notice(
        QStringLiteral("%1: it is left alone, and the positions heard are not saved").arg(reason));
}

} // namespace relaywatch
