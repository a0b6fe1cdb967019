/*
 * Runs one export from start to end. The format is settled first, then the station list is read
 * and the history store opened for reading, and the text is built in memory before the target is
 * opened. An unknown format, an unreadable list or a failed write ends with 1, while a notice
 * about the history is reported and the export goes on.
 */
#include "app/HistoryExportCommand.h"

#include "app/StandardError.h"
#include "app/StationListFile.h"
#include "history/HistoryExport.h"
#include "history/HistoryStorage.h"
#include "history/RelayHistory.h"
#include "positions/PositionDatabase.h"
#include "stations/StationTable.h"

#include <QDir>
#include <QSaveFile>

#include <cstdio>
#include <sstream>

namespace relaywatch {

int exportHistoryCommand(const QString& folder, const QString& file)
{
    const auto format = exportFormatFor(file.toStdString());
    if (!format) {
        reportError(QStringLiteral("cannot tell the format of %1").arg(file));
        return 1;
    }
    const QString listPath = QDir(folder).filePath(QStringLiteral("rwatch.lst"));
    const StationListRead list = StationListFile(listPath).read(StationTable::kSlotCount);
    // Only Failed stops the export: a missing list goes on with the stations the read returned.
    if (list.outcome == StationListRead::Outcome::Failed) {
        reportError(QStringLiteral("cannot read %1: %2").arg(listPath, list.error));
        return 1;
    }

    RelayHistory history;
    const std::filesystem::path database
        = std::filesystem::path(folder.toLocal8Bit().toStdString()) / kHistoryFileName;
    OpenedHistoryStore opened = openHistoryStoreForReading(database);
    // Without history the export still holds what rwatch.lst holds.
    if (!opened.notice.empty())
        reportError(QString::fromLocal8Bit(opened.notice.c_str()));
    history.attachStore(std::move(opened.store),
        [](const std::string& notice) { reportError(QString::fromLocal8Bit(notice.c_str())); });

    PositionDatabase positions(folder.toLocal8Bit().toStdString());
    std::ostringstream text;
    writeExport(*format, history, list.stations, &positions, text);

    // QSaveFile writes to a temporary file that takes the target's name in commit(), so a failed
    // open, a short write or a failed commit leaves an earlier export as it was.
    QSaveFile out(file);
    const std::string bytes = text.str();
    if (!out.open(QIODevice::WriteOnly)
        || out.write(bytes.data(), static_cast<qint64>(bytes.size()))
            != static_cast<qint64>(bytes.size())
        || !out.commit()) {
        reportError(QStringLiteral("cannot write %1: %2").arg(file, out.errorString()));
        return 1;
    }
    return 0;
}

} // namespace relaywatch
