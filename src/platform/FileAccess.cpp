#include "FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

namespace platform {

InputFile::~InputFile()
{
    if (FOwned && FFd >= 0)
        ::close(FFd);
}

InputFile::Opened InputFile::Open(const std::string& name, bool allowStreams, bool followLinks)
{
    auto failed = [this](int err) {
        FError = err;
        return Opened::Failed;
    };
    struct stat st {};
    if (allowStreams && name == "-") {
        FFd = STDIN_FILENO;
        FOwned = false;
        if (::fstat(FFd, &st) != 0)
            return failed(errno);
    } else {
        // look before opening: opening a FIFO waits for a writer, opening a device may act
        if (!allowStreams) {
            const int looked = followLinks ? ::stat(name.c_str(), &st) : ::lstat(name.c_str(), &st);
            if (looked != 0)
                return failed(errno);
            if (S_ISDIR(st.st_mode))
                return failed(EISDIR);
            if (S_ISLNK(st.st_mode))
                return failed(ELOOP);
            if (!S_ISREG(st.st_mode))
                return Opened::NotRegular;
        }
        if (allowStreams && name != "-" && ::stat(name.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            return Opened::NotRegular; // not even opened
        int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
        if (!followLinks)
            flags |= O_NOFOLLOW;
        if (!allowStreams)
            flags |= O_NONBLOCK; // in case it was swapped for a FIFO since
        do
            FFd = ::open(name.c_str(), flags);
        while (FFd < 0 && errno == EINTR);
        if (FFd < 0)
            return failed(errno);
        FOwned = true;
        if (::fstat(FFd, &st) != 0)
            return failed(errno);
    }
    if (S_ISDIR(st.st_mode))
        return failed(EISDIR);
    FRegular = S_ISREG(st.st_mode);
    if (!FRegular && !allowStreams)
        return Opened::NotRegular;
    // a device is no text: /dev/zero and /dev/urandom never end. A terminal is typed into, and
    // /dev/null is the empty text (git compares a new file with it).
    const bool null = S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3;
    if ((S_ISCHR(st.st_mode) && !null && !::isatty(FFd)) || S_ISBLK(st.st_mode))
        return Opened::NotRegular;
    FSize = FRegular ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (!allowStreams) {
        const int fl = ::fcntl(FFd, F_GETFL);
        if (fl >= 0)
            ::fcntl(FFd, F_SETFL, fl & ~O_NONBLOCK);
    }
    return Opened::Ok;
}

std::ptrdiff_t InputFile::Read(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(FFd, buffer, size);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            FError = errno;
            return -1;
        }
    }
}

namespace {

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Writes size bytes at offset; 0 or the error number.
int WriteAll(int fd, const char* data, std::size_t size, off_t offset)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

int ReplaceFileNoFollow(const std::string& path, const char* data, std::size_t size, bool durable, unsigned newMode)
{
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return EISDIR;

    Fd dir;
    dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0)
        return errno;

    // what is there now, without following a link
    struct stat st {};
    mode_t keep = 0;
    bool keepMode = false;
    if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (S_ISREG(st.st_mode)) {
            keep = st.st_mode & 07777;
            keepMode = true;
        }
    } else if (errno != ENOENT) {
        return errno;
    }

    // a new file beside it, made here and now: never an existing file, never through a link
    std::random_device entropy;
    std::string temp;
    Fd out;
    for (int attempt = 0; out.fd < 0; ++attempt) {
        temp = "." + name + "." + std::to_string(entropy() % 1000000000u) + ".tmp";
        out.fd = ::openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          keepMode ? 0600 : static_cast<mode_t>(newMode & 0777));
        if (out.fd < 0 && (errno != EEXIST || attempt > 100))
            return errno;
    }
    auto fail = [&](int err) {
        if (out.fd >= 0)
            ::close(out.fd);
        out.fd = -1;
        ::unlinkat(dir.fd, temp.c_str(), 0);
        return err;
    };
    if (keepMode && ::fchmod(out.fd, keep) != 0)
        return fail(errno);
    if (const int err = WriteAll(out.fd, data, size, 0))
        return fail(err);
    if (durable && ::fsync(out.fd) != 0)
        return fail(errno);
    const int closed = ::close(out.fd);
    out.fd = -1;
    if (closed != 0)
        return fail(errno);
    // the rename replaces a link at name, it does not follow it
    if (::renameat(dir.fd, temp.c_str(), dir.fd, name.c_str()) != 0)
        return fail(errno);
    if (durable)
        ::fsync(dir.fd);
    return 0;
}

int OverwriteFileInPlace(const std::string& path, const char* data, std::size_t size)
{
    Fd file;
    do
        file.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    const std::size_t oldSize = static_cast<std::size_t>(st.st_size);
    if (size > oldSize) {
        // the room first: the disk's blocks are taken now, or the old file stays as it was
        int err = ::posix_fallocate(file.fd, 0, static_cast<off_t>(size));
        if (err == EINTR)
            err = ::posix_fallocate(file.fd, 0, static_cast<off_t>(size));
        if (err == 0 || err == EOPNOTSUPP || err == EINVAL) // a file system without it: the tail shows
            err = WriteAll(file.fd, data + oldSize, size - oldSize, static_cast<off_t>(oldSize));
        if (err != 0) {
            (void)!::ftruncate(file.fd, static_cast<off_t>(oldSize)); // gives back what was taken
            return err;
        }
    }
    // the blocks of the old content are there: overwriting them takes no new room
    if (const int err = WriteAll(file.fd, data, std::min(size, oldSize), 0))
        return err;
    if (size < oldSize && ::ftruncate(file.fd, static_cast<off_t>(size)) != 0)
        return errno;
    if (::fsync(file.fd) != 0)
        return errno;
    const int closed = ::close(file.fd);
    file.fd = -1;
    return closed == 0 ? 0 : errno;
}

} // namespace platform
