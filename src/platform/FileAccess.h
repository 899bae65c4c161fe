#pragma once

#include <cstddef>
#include <cstdint>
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
// so a failed write (a full disk) leaves the old file as it was. The last part of path is never
// followed as a symbolic link: a link there is replaced by the new file and whatever it points
// to is not touched. A regular file that is replaced keeps its permission bits; a new one gets
// newMode less the umask.
// Returns 0, or the error number.
int ReplaceFileNoFollow(const std::string& path, const char* data, std::size_t size, bool durable,
                        unsigned newMode = 0666);

// Writes size bytes of data over the existing file path in place (where no new file can be
// made beside it), following links, without ever cutting it first: the room for the new
// content is reserved (and the part past the old end written) before a byte of the old content
// is overwritten, so a write that cannot be done (a full disk) leaves the old file whole. Only
// then is the old content overwritten and the file cut to its new size, and flushed to the disk.
// Returns 0, or the error number.
int OverwriteFileInPlace(const std::string& path, const char* data, std::size_t size);

} // namespace platform
