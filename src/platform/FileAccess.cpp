#include "FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <vector>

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

std::atomic<FileStepHook> stepHook{nullptr};

std::mutex journalMutex;
std::string& journalFolder()
{
    static std::string folder;
    return folder;
}

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

int StepFault(FileStep step, std::size_t& size)
{
    const FileStepHook hook = stepHook.load(std::memory_order_acquire);
    return hook ? hook(step, size) : 0;
}

int StepFault(FileStep step)
{
    std::size_t none = 0;
    return StepFault(step, none);
}

// Writes size bytes at offset; 0 or the error number.
int WriteAll(int fd, const char* data, std::size_t size, off_t offset)
{
    for (std::size_t done = 0; done < size;) {
        std::size_t part = size - done;
        if (const int err = StepFault(FileStep::Write, part))
            return err;
        const ssize_t n = ::pwrite(fd, data + done, std::min(part, size - done), offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// fdatasync: the content and what is needed to read it back (its size) are on the disk.
int Sync(int fd)
{
    if (const int err = StepFault(FileStep::Sync))
        return err;
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

int Truncate(int fd, off_t size)
{
    if (const int err = StepFault(FileStep::Truncate))
        return err;
    return ::ftruncate(fd, size) == 0 ? 0 : errno;
}

// Closes fd (also on a failure) and says whether that failed: a close may report a write that
// went wrong on the way to the disk.
int Close(Fd& file)
{
    const int fd = file.fd;
    file.fd = -1;
    const int err = StepFault(FileStep::Close);
    const int closed = ::close(fd);
    if (err)
        return err;
    return closed == 0 || errno == EINTR ? 0 : errno;
}

void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const auto slash = path.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME.PID-RANDOM.tmp": the process id tells the copy that writes it, so a file left by a
// copy that is gone can be told from the file of a copy that is still writing.
std::string TemporaryName(const std::string& name)
{
    static std::random_device entropy;
    return "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(entropy() % 1000000000u) + ".tmp";
}

// Makes a new file in the folder open as dirFd, never an existing one, never through a link.
int MakeTemporary(int dirFd, const std::string& name, mode_t mode, std::string& temp, Fd& out)
{
    for (int attempt = 0;; ++attempt) {
        temp = TemporaryName(name);
        out.fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (out.fd >= 0)
            return 0;
        if (errno != EEXIST || attempt > 100)
            return errno;
    }
}

bool ProcessRuns(long pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// The process id in a name ending in ".PID-RANDOM" + ending (0 when it has none); digitsOnly
// when the part is a number without a process id (the form of earlier versions).
long PidInName(const std::string& name, const std::string& ending, bool& digitsOnly)
{
    digitsOnly = false;
    if (name.size() <= ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
        return 0;
    const std::string stem = name.substr(0, name.size() - ending.size());
    const auto dot = stem.find_last_of('.');
    if (dot == std::string::npos)
        return 0;
    const std::string part = stem.substr(dot + 1);
    const auto dash = part.find('-');
    auto isNumber = [](const std::string& s) {
        return !s.empty() && s.size() < 18 && s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash == std::string::npos) {
        digitsOnly = isNumber(part);
        return 0;
    }
    const std::string pid = part.substr(0, dash);
    if (!isNumber(pid) || !isNumber(part.substr(dash + 1)))
        return 0;
    return std::stol(pid);
}

// The names in a folder open as dirFd.
std::vector<std::string> NamesIn(int dirFd)
{
    std::vector<std::string> names;
    if (const int listFd = ::dup(dirFd); listFd >= 0) {
        if (DIR* dir = ::fdopendir(listFd)) {
            ::rewinddir(dir);
            while (const dirent* e = ::readdir(dir))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.emplace_back(e->d_name);
            ::closedir(dir);
        } else {
            ::close(listFd);
        }
    }
    return names;
}

// Whether name in the folder open as dirFd is a temporary file of a copy that is gone.
bool IsStaleTemporary(int dirFd, const std::string& name)
{
    if (name.empty() || name.front() != '.')
        return false;
    bool digitsOnly = false;
    const long pid = PidInName(name, ".tmp", digitsOnly);
    if (pid <= 0 && !digitsOnly)
        return false;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
        return false;
    // a copy that still runs may be writing it; a file a day old is nobody's (the process id
    // may have been taken by another program since)
    const bool old = st.st_mtime < std::time(nullptr) - 24 * 60 * 60;
    return old || (!digitsOnly && !ProcessRuns(pid));
}

int Replace(const std::string& path, const std::function<int(int fd)>& write, bool durable, unsigned newMode,
            bool& notMade)
{
    notMade = false;
    std::string folder, name;
    SplitPath(path, folder, name);
    if (name.empty() || name == "." || name == "..")
        return EISDIR;

    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

    // what a copy that was killed while writing this file left beside it
    const std::string ours = "." + name + ".";
    for (const std::string& n : NamesIn(dir.fd))
        if (n.size() > ours.size() && n.compare(0, ours.size(), ours) == 0 && IsStaleTemporary(dir.fd, n))
            ::unlinkat(dir.fd, n.c_str(), 0);

    std::string temp;
    Fd out;
    if (const int err = MakeTemporary(dir.fd, name, keepMode ? 0600 : static_cast<mode_t>(newMode & 0777), temp, out)) {
        notMade = err == EACCES || err == EPERM || err == EROFS;
        return err;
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
    if (const int err = write(out.fd))
        return fail(err);
    if (durable)
        if (const int err = Sync(out.fd))
            return fail(err);
    if (const int err = Close(out))
        return fail(err);
    // the rename replaces a link at name, it does not follow it
    if (::renameat(dir.fd, temp.c_str(), dir.fd, name.c_str()) != 0)
        return fail(errno);
    if (durable)
        ::fsync(dir.fd);
    return 0;
}

std::string TemporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A journal of an in-place write: a header line, the file's path, then its old content.
constexpr const char* JournalMagic = "VELQUIST-IN-PLACE-1";
constexpr const char* JournalEnding = ".journal";

struct JournalHeader {
    std::uint64_t device = 0, inode = 0, oldSize = 0;
    std::string path;
    std::uint64_t contentAt = 0; // where the old content begins in the journal
};

std::string HeaderText(const JournalHeader& h)
{
    return std::string(JournalMagic) + " " + std::to_string(h.device) + " " + std::to_string(h.inode) + " " +
           std::to_string(h.oldSize) + " " + std::to_string(h.path.size()) + "\n" + h.path;
}

bool ReadHeader(int fd, JournalHeader& h)
{
    char buffer[256] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return false;
    const char* end = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(n)));
    if (!end)
        return false;
    char magic[32] = {};
    unsigned long long device = 0, inode = 0, oldSize = 0, pathSize = 0;
    if (std::sscanf(buffer, "%31s %llu %llu %llu %llu", magic, &device, &inode, &oldSize, &pathSize) != 5 ||
        std::strcmp(magic, JournalMagic) != 0 || pathSize > 65536)
        return false;
    h.device = device;
    h.inode = inode;
    h.oldSize = oldSize;
    const std::uint64_t pathAt = static_cast<std::uint64_t>(end - buffer) + 1;
    h.path.resize(pathSize);
    if (::pread(fd, h.path.data(), pathSize, static_cast<off_t>(pathAt)) != static_cast<ssize_t>(pathSize))
        return false;
    h.contentAt = pathAt + pathSize;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == h.contentAt + h.oldSize;
}

// Copies size bytes from one file to another, both from their given offsets.
int CopyBytes(int from, off_t fromAt, int to, off_t toAt, std::uint64_t size)
{
    std::vector<char> buffer(std::min<std::uint64_t>(size, 1 << 20));
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - done));
        const ssize_t n = ::pread(from, buffer.data(), part, fromAt + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        if (const int err = WriteAll(to, buffer.data(), static_cast<std::size_t>(n), toAt + static_cast<off_t>(done)))
            return err;
        done += static_cast<std::uint64_t>(n);
    }
    return 0;
}

// Puts the old content of the journal back into the file.
int Restore(int file, int journal, const JournalHeader& h)
{
    if (const int err = CopyBytes(journal, static_cast<off_t>(h.contentAt), file, 0, h.oldSize))
        return err;
    if (const int err = Truncate(file, static_cast<off_t>(h.oldSize)))
        return err;
    return Sync(file);
}

// Writes the journal (whole, on the disk, under its final name) or nothing.
int WriteJournal(int file, const JournalHeader& h, std::string& journalPath)
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(journalMutex);
        folder = journalFolder();
    }
    // without a data folder that takes it, the system's folder for temporary files
    Fd dir(folder.empty() ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string temp;
    Fd out;
    if (dir.fd < 0 || MakeTemporary(dir.fd, "in-place.journal", 0600, temp, out) != 0) {
        folder = TemporaryFolder();
        if (dir.fd >= 0)
            ::close(dir.fd);
        dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir.fd < 0)
            return errno;
        if (const int err = MakeTemporary(dir.fd, "in-place.journal", 0600, temp, out))
            return err;
    }
    const std::string header = HeaderText(h);
    int err = WriteAll(out.fd, header.data(), header.size(), 0);
    if (!err)
        err = CopyBytes(file, 0, out.fd, static_cast<off_t>(header.size()), h.oldSize);
    if (!err)
        err = Sync(out.fd);
    if (const int closed = Close(out); !err)
        err = closed;
    // ".in-place.PID-RANDOM.journal"
    const std::string id =
        temp.substr(std::strlen(".in-place.journal"), temp.size() - std::strlen(".in-place.journal") - 4);
    const std::string final = ".in-place" + id + JournalEnding;
    if (!err && ::renameat(dir.fd, temp.c_str(), dir.fd, final.c_str()) != 0)
        err = errno;
    if (err) {
        ::unlinkat(dir.fd, temp.c_str(), 0);
        return err;
    }
    ::fsync(dir.fd);
    journalPath = (folder.back() == '/' ? folder : folder + '/') + final;
    return 0;
}

void RemoveJournal(const std::string& journalPath)
{
    ::unlink(journalPath.c_str());
    std::string folder, name;
    SplitPath(journalPath, folder, name);
    if (Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.fd >= 0)
        ::fsync(dir.fd);
}

} // namespace

void SetFileStepHook(FileStepHook hook)
{
    stepHook.store(hook, std::memory_order_release);
}

std::string InPlaceJournalFallbackFolder()
{
    return TemporaryFolder();
}

void SetInPlaceJournalFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(journalMutex);
    journalFolder() = folder;
}

bool CanMakeFileIn(const std::string& folder)
{
    const std::string dir = folder.empty() ? std::string(".") : folder;
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return false; // EACCES, EROFS, ENOENT ...
    // a name of this copy's own
    Fd folderFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.fd < 0)
        return false;
    std::string temp;
    Fd probe;
    if (MakeTemporary(folderFd.fd, "chk", 0600, temp, probe) != 0)
        return false;
    ::unlinkat(folderFd.fd, temp.c_str(), 0);
    return true;
}

int ReplaceFileNoFollow(const std::string& path, const char* data, std::size_t size, bool durable, unsigned newMode)
{
    bool notMade = false;
    return Replace(
        path, [&](int fd) { return WriteAll(fd, data, size, 0); }, durable, newMode, notMade);
}

int ReplaceFileNoFollow(const std::string& path, const std::function<int(const PieceWriter&)>& produce, bool durable,
                        unsigned newMode)
{
    bool notMade = false;
    return Replace(
        path,
        [&](int fd) {
            off_t at = 0;
            return produce([fd, &at](const char* data, std::size_t size) {
                const int err = WriteAll(fd, data, size, at);
                at += static_cast<off_t>(size);
                return err;
            });
        },
        durable, newMode, notMade);
}

int ReplaceUserFile(const std::string& path, const char* data, std::size_t size)
{
    // a link is followed to the file it names, and that file is replaced
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        } else {
            return errno;
        }
    }
    // a file the user may not write to is not replaced, though its folder would allow it
    if (::access(target.c_str(), F_OK) == 0 && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    bool notMade = false;
    const int err = Replace(
        target, [&](int fd) { return WriteAll(fd, data, size, 0); }, true, 0666, notMade);
    if (err && notMade && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return OverwriteFileInPlace(target, data, size);
    return err;
}

int OverwriteFileInPlace(const std::string& path, const char* data, std::size_t size)
{
    Fd file;
    do
        file.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    JournalHeader header;
    header.device = st.st_dev;
    header.inode = st.st_ino;
    header.oldSize = static_cast<std::uint64_t>(st.st_size);
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        header.path = real;
        std::free(real);
    } else {
        return errno;
    }
    header.contentAt = HeaderText(header).size();
    // the old content kept first: from here on, any end of this write can give it back
    std::string journalPath;
    if (const int err = WriteJournal(file.fd, header, journalPath))
        return err;
    const std::size_t oldSize = static_cast<std::size_t>(header.oldSize);
    auto putBack = [&](int err) {
        if (file.fd < 0)
            do
                file.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
            while (file.fd < 0 && errno == EINTR);
        Fd journal(::open(journalPath.c_str(), O_RDONLY | O_CLOEXEC));
        if (file.fd >= 0 && journal.fd >= 0 && Restore(file.fd, journal.fd, header) == 0 && Close(file) == 0)
            RemoveJournal(journalPath); // else it stays, for the next start to finish
        return err;
    };
    if (size > oldSize) {
        // the room first: the disk's blocks are taken now, or the old content is put back
        int err = ::posix_fallocate(file.fd, 0, static_cast<off_t>(size));
        if (err == EINTR)
            err = ::posix_fallocate(file.fd, 0, static_cast<off_t>(size));
        if (err == 0 || err == EOPNOTSUPP || err == EINVAL) // a file system without it
            err = WriteAll(file.fd, data + oldSize, size - oldSize, static_cast<off_t>(oldSize));
        if (err != 0)
            return putBack(err);
    }
    // the blocks of the old content are there: overwriting them takes no new room
    if (const int err = WriteAll(file.fd, data, std::min(size, oldSize), 0))
        return putBack(err);
    if (size < oldSize)
        if (const int err = Truncate(file.fd, static_cast<off_t>(size)))
            return putBack(err);
    if (const int err = Sync(file.fd))
        return putBack(err);
    if (const int err = Close(file))
        return putBack(err);
    RemoveJournal(journalPath); // the new content is whole and on the disk
    return 0;
}

int RecoverInPlaceWrites(const std::string& folder)
{
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0)
        return 0;
    int restored = 0;
    for (const std::string& name : NamesIn(dir.fd)) {
        bool digitsOnly = false;
        const long pid = PidInName(name, JournalEnding, digitsOnly);
        if (name.rfind(".in-place.", 0) != 0 || pid <= 0 || ProcessRuns(pid))
            continue;
        Fd journal(::openat(dir.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat js {};
        if (journal.fd < 0 || ::fstat(journal.fd, &js) != 0 || !S_ISREG(js.st_mode) || js.st_uid != ::geteuid())
            continue;
        JournalHeader h;
        if (ReadHeader(journal.fd, h)) {
            Fd file(::open(h.path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
            struct stat st {};
            // only the very file that was being written, if it is still there
            if (file.fd >= 0 && ::fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == h.device &&
                st.st_ino == h.inode) {
                if (Restore(file.fd, journal.fd, h) != 0 || Close(file) != 0)
                    continue; // kept for the next time
                ++restored;
            }
        }
        ::unlinkat(dir.fd, name.c_str(), 0);
    }
    if (restored)
        ::fsync(dir.fd);
    return restored;
}

int RemoveStaleTemporaryFiles(const std::string& folder)
{
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0)
        return 0;
    int removed = 0;
    for (const std::string& name : NamesIn(dir.fd))
        if (IsStaleTemporary(dir.fd, name) && ::unlinkat(dir.fd, name.c_str(), 0) == 0)
            ++removed;
    return removed;
}

} // namespace platform
