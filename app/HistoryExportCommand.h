#pragma once

#include <QString>

namespace relaywatch {

// rwatch --export: writes the relay history of folder (rwatch.db, with the stations of
// rwatch.lst that it has no history of, and positions from the position files) to file, in the
// format its ending names. The file is replaced only when it was written whole. Problems go to
// standard error; the exit status is 0 when the file was written, 1 otherwise.
int exportHistoryCommand(const QString& folder, const QString& file);

} // namespace relaywatch
