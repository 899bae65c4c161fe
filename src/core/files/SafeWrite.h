#pragma once

#include "platform/FileAccess.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace core {

// Whose file is written.
enum class WriteTarget {
    // A file the user chose: a symbolic link is followed to the file it names, and where no new
    // file can be made beside the target (a read-only folder) the file is overwritten in place,
    // its room reserved first so that a full disk leaves it whole.
    UserFile,
    // A file of the program's data folder (settings): a symbolic link there is never followed;
    // it is replaced by the new file, and what it pointed to is not touched.
    DataFile,
    // A data file that is read back at once and removed at the end (COMPARE's hand-over files):
    // as DataFile, but not flushed to the disk before it takes the name.
    HandOverFile,
};

// Replaces the content of fileName with bytes, never reporting success for a write that failed
// (a full disk, a failed flush to the disk or close included). The new content goes to a new
// file beside the old one, which takes its place only once complete, so a failed write leaves
// the old file as it was. Where a user file is overwritten in place, a copy of the old content
// is kept in the data folder until the new one is whole: a failure puts the old content back,
// and so does the next start after a crash (platform::OverwriteFileInPlace). An existing file
// keeps its permissions; a new data file is made for the user alone (0600).
// Throws std::runtime_error: Cannot write "fileName": reason.
void WriteFileSafely(const QString& fileName, QByteArrayView bytes, WriteTarget target);
// The same for content made a piece at a time (platform::ReplaceFileNoFollow): a data or
// hand-over file never holds more than a piece in memory.
void WriteFileSafely(const QString& fileName, const std::function<int(const platform::PieceWriter&)>& produce,
                     WriteTarget target);

} // namespace core
