#pragma once

#include "standin/positions/HeardPositions.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace relaywatch {

// Keeps STNPOS.OUT in the data folder up to date with the positions heard, for the add-on's
// position lookup (HeardPositionFile.h gives the file's form). At start a file of ours is read
// back, so positions survive a restart. After a change the file is replaced through QSaveFile,
// at most once per interval, and once more by flush() (called at close).
// A STNPOS.OUT (or stnpos.out) that some other program wrote, or that cannot be read to tell,
// is never replaced: notice says so once and nothing is written for the rest of the run.
class HeardPositionWriter : public QObject {
public:
    static constexpr int kIntervalMs = 30000;
    using Notice = std::function<void(const QString&)>;

    // positions must outlive this object. notice receives every message for the user.
    HeardPositionWriter(const QString& folder, HeardPositions& positions, Notice notice,
        int intervalMs = kIntervalMs);
    // Writes what is left to write.
    ~HeardPositionWriter() override;
    HeardPositionWriter(const HeardPositionWriter&) = delete;
    HeardPositionWriter& operator=(const HeardPositionWriter&) = delete;

    // The positions changed: write them within the interval.
    void positionsChanged()
    {
        if (!m_timer.isActive() && !m_foreign)
            armTimer();
    }
    // Writes now when anything changed since the last write. False when a write failed or
    // the file is someone else's.
    bool flush();

    // The file found at start (or later) is not ours.
    bool leftAlone() const { return m_foreign; }
    // Positions read back at start.
    std::size_t readBack() const { return m_readBack; }
    const QString& path() const { return m_path; }

private:
    enum class Found { None, Ours, Foreign };
    // Tells whose file is there; a file of ours is left open in opened, when given.
    Found examine(QString* reason, QFile* opened) const;
    void readBackFrom(QFile& file);
    void armTimer();
    void leaveAlone(const QString& reason);

    const QString m_folder;
    const QString m_path;
    HeardPositions& m_positions;
    const Notice m_notice;
    const int m_intervalMs;
    QTimer m_timer;
    QElapsedTimer m_sinceWrite;
    std::uint64_t m_writtenVersion = 0;
    std::size_t m_readBack = 0;
    bool m_foreign = false;
    QString m_lastFailure;
};

} // namespace relaywatch
