#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// A file or stream opened for reading.
class InputFile {
public:
    enum class Opened { Ok, NotRegular, Failed };

    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens name for reading. Without allowStreams only a regular file is taken: anything else
    // (a FIFO, a device, a socket) gives NotRegular without waiting for a writer or reading a
    // byte. With allowStreams "-" is the standard input and pipes, sockets, terminals and
    // /dev/null are read too; other devices (/dev/zero, a disk) give NotRegular without a byte
    // read.
    // Without followLinks a symbolic link as the last part of the name fails (ELOOP).
    // A folder fails with EISDIR. On Failed, Error() holds the error number.
    Opened Open(const std::string& name, bool allowStreams, bool followLinks);

    int Error() const { return FError; }
    bool IsRegular() const { return FRegular; }
    // the size of a regular file when it was opened
    std::uint64_t Size() const { return FSize; }
    // the open file's descriptor (to map a regular file); -1 when none is open
    int Descriptor() const { return FFd; }

    // Reads up to size bytes: how many were read, 0 at the end, -1 on an error (Error()).
    std::ptrdiff_t Read(char* buffer, std::size_t size);

private:
    int FFd = -1;
    bool FOwned = false;
    bool FRegular = false;
    std::uint64_t FSize = 0;
    int FError = 0;
};

// Replaces the content of the file path with size bytes of data: they go to a new file beside
// it, which is renamed over path once complete (and, when durable, flushed to the disk first),
// so a failed write (a full disk, a failed flush or close) leaves the old file as it was. The
// last part of path is never followed as a symbolic link: a link there is replaced by the new
// file and whatever it points to is not touched. A regular file that is replaced keeps its
// permission bits; a new one gets newMode less the umask. The new file beside it is named
// ".NAME.PID-RANDOM.tmp" (see RemoveStaleTemporaryFiles).
// Returns 0, or the error number; EACCES, EPERM or EROFS when the new file cannot be made.
int ReplaceFileNoFollow(const std::string& path, const char* data, std::size_t size, bool durable,
                        unsigned newMode = 0666);
// The same for content made a piece at a time: produce is called once and hands each piece, in
// order, to the writer it is given, which returns 0 or the error number; produce returns the
// first error it met (the file is then left as it was), or 0 once all is written.
using PieceWriter = std::function<int(const char* data, std::size_t size)>;
int ReplaceFileNoFollow(const std::string& path, const std::function<int(const PieceWriter&)>& produce, bool durable,
                        unsigned newMode = 0666);

// Replaces a file the user chose: a symbolic link is followed to the file it names, which is
// replaced as ReplaceFileNoFollow replaces it, flushed to the disk; where no new file can be
// made beside it (a folder the user may not write to), it is written in place
// (OverwriteFileInPlace). Returns 0, or the error number.
int ReplaceUserFile(const std::string& path, const char* data, std::size_t size);

// Writes size bytes of data over the existing file path in place (where no new file can be
// made beside it), following links. A copy of the old content is kept in a journal file in the
// journal folder (SetInPlaceJournalFolder) until the new content is whole and on the disk, so
// that the file holds either the old or the new content at the end of any failure: a failed
// step (a full disk, a failed write, flush or cut) puts the old content back before the error
// is returned, and after a crash or a kill RecoverInPlaceWrites puts it back at the next start.
// Before a byte of the old content is overwritten, the room for the new content is reserved.
// Returns 0, or the error number.
int OverwriteFileInPlace(const std::string& path, const char* data, std::size_t size);

// The folder where OverwriteFileInPlace keeps its journals (the data folder); without one, or
// where it takes none, InPlaceJournalFallbackFolder (the system's folder for temporary files).
void SetInPlaceJournalFolder(const std::string& folder);
std::string InPlaceJournalFallbackFolder();

// Finishes the in-place writes that copies of the program which no longer run left unfinished
// (their journals in folder): each file still the one that was being written gets its old
// content back. Returns how many files were put back.
int RecoverInPlaceWrites(const std::string& folder);

// Removes from folder the temporary files that copies of this program which no longer run
// left behind when they ended during a write (".NAME.PID-RANDOM.tmp" whose process is gone,
// and any ".NAME.NUMBER.tmp" older than a day): only regular files of this user, never a
// link; never the file of a copy that still runs. Returns how many.
int RemoveStaleTemporaryFiles(const std::string& folder);

// Whether a new file can be made in folder: an unnamed file (O_TMPFILE) is made and closed, or,
// on a file system without those, a file named ".chk.PID-RANDOM.tmp" made exclusively and
// removed at once. Copies that ask at the same time, and files left behind, do not change the
// answer.
bool CanMakeFileIn(const std::string& folder);

// The steps of writing a file that tests can make fail (fault injection).
enum class FileStep { Write, Sync, Truncate, Close };
// Called before each write, flush to the disk, cut and close of a file being written (and of a
// journal); a non-zero result fails that step with this error number. A write may be shortened
// through size (a part written, as when a kill comes in the middle of it). Tests only.
using FileStepHook = int (*)(FileStep step, std::size_t& size);
void SetFileStepHook(FileStepHook hook);

} // namespace platform
