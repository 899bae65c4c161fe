/*
 * Gives a running copy a locked folder for its files and clears away those that ended copies left
 * behind. Create removes the stale folders, makes a new one under a temporary name, locks it and
 * only then renames it; the descriptor in FLock holds the lock until Remove. The lock is the sign
 * of use: a search for stale folders deletes a folder of this user's once it gets the lock on it.
 * Verify compares what now lies under the path with the folder held open.
 */
#include "RunFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr const char* Prefix = "run-";
// made under this name and locked before it takes its final one, so that no copy sees an
// unlocked folder of a copy that is still starting
constexpr const char* NewPrefix = ".new-run-";

// An empty name stays empty, since a slash added to it would name the root folder.
std::string WithSlash(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

// Removes the files of the folder open as dirFd (never following a link, never going into a
// folder below it), then the folder name in parent.
void RemoveFolder(int parentFd, const std::string& name, int dirFd)
{
    // closedir also closes the descriptor it reads from, while dirFd is needed below and by the
    // caller. Closing the duplicate does not release the lock.
    if (const int listFd = ::dup(dirFd); listFd >= 0) {
        if (DIR* dir = ::fdopendir(listFd)) {
            std::vector<std::string> names;
            while (const dirent* e = ::readdir(dir))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.emplace_back(e->d_name);
            ::closedir(dir);
            // The names were gathered first, since deleting during the listing may disturb it.
            // With flag 0 a subfolder is not unlinked, and the folder then stays because it is not
            // empty.
            for (const std::string& n : names)
                ::unlinkat(dirFd, n.c_str(), 0);
        } else {
            ::close(listFd);
        }
    }
    ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

} // namespace

RunFolder::~RunFolder()
{
    Remove();
}

int RunFolder::Create(const std::string& dataFolder)
{
    Remove();
    const std::string data = WithSlash(dataFolder.empty() ? std::string(".") : dataFolder);
    RemoveStaleRunFolders(data);

    std::string made = data + NewPrefix + "XXXXXX";
    if (!::mkdtemp(made.data())) // 0700
        return errno;
    const int fd = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close and rmdir, which may change errno.
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        ::rmdir(made.c_str());
        return err;
    }
    // Takes over the six characters mkdtemp filled in: .new-run-a1B2c3 becomes run-a1B2c3. The
    // lock belongs to the open folder, not to its name, so it outlasts the rename.
    const std::string final = data + Prefix + made.substr(made.size() - 6);
    if (::rename(made.c_str(), final.c_str()) != 0) {
        const int err = errno;
        ::close(fd);
        ::rmdir(made.c_str());
        return err;
    }
    FLock = fd;
    FPath = final + '/';
    return 0;
}

void RunFolder::Remove()
{
    if (FLock < 0)
        return;
    const std::string folder = FPath.substr(0, FPath.size() - 1);
    const auto slash = folder.find_last_of('/');
    // For data/run-a1B2c3 the parent is data/ and the name run-a1B2c3. Without a slash, npos + 1
    // wraps to 0 and the whole string is the name.
    const std::string parent = slash == std::string::npos ? "." : folder.substr(0, slash + 1);
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd >= 0) {
        RemoveFolder(parentFd, folder.substr(slash + 1), FLock);
        ::close(parentFd);
    }
    ::close(FLock); // the lock goes with it
    FLock = -1;
    FPath.clear();
}

int RunFolder::Verify() const
{
    if (FLock < 0)
        return ENOENT;
    const std::string folder = FPath.substr(0, FPath.size() - 1);
    if (const int err = CheckPrivateFolder(folder, true))
        return err;
    struct stat now {
    }, held{};
    if (::lstat(folder.c_str(), &now) != 0)
        return errno;
    // While the descriptor is open its inode stays in use, so a replacement folder cannot have the
    // same number.
    if (::fstat(FLock, &held) != 0)
        return errno;
    // another folder put in its place under its name
    return now.st_dev == held.st_dev && now.st_ino == held.st_ino ? 0 : EPERM;
}

int CheckPrivateFolder(const std::string& folder, bool exact)
{
    struct stat st {};
    if ((exact ? ::lstat(folder.c_str(), &st) : ::stat(folder.c_str(), &st)) != 0)
        return errno;
    if (S_ISLNK(st.st_mode))
        return ELOOP;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (st.st_uid != ::geteuid())
        return EPERM;
    // 0755 passes without exact, but fails with it, as 0755 & 077 leaves 055; 0775 fails both
    // ways.
    if (exact ? (st.st_mode & 077) != 0 : (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return EPERM;
    return 0;
}

int MakeFolderPrivate(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st {};
    int err = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (!err && st.st_uid != ::geteuid())
        err = EPERM;
    // The mask clears just the two write bits and keeps the special ones: 02775 becomes 02755.
    // Working on the descriptor, the change reaches the very folder whose owner was checked.
    if (!err && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && ::fchmod(fd, st.st_mode & 07755) != 0)
        err = errno;
    ::close(fd);
    return err;
}

int RemoveStaleRunFolders(const std::string& dataFolder)
{
    const int dataFd = ::open(WithSlash(dataFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dataFd < 0)
        return 0;
    std::vector<std::string> candidates;
    if (const int listFd = ::dup(dataFd); listFd >= 0) {
        if (DIR* dir = ::fdopendir(listFd)) {
            while (const dirent* e = ::readdir(dir))
                if (std::strncmp(e->d_name, Prefix, std::strlen(Prefix)) == 0)
                    candidates.emplace_back(e->d_name);
            ::closedir(dir);
        } else {
            ::close(listFd);
        }
    }
    int removed = 0;
    for (const std::string& name : candidates) {
        const int fd = ::openat(dataFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // flock conflicts between separate openings even within one process, so a folder held by
        // another RunFolder of this program is left alone too.
        struct stat st {};
        // a lock that can be taken has no holder: the copy that made the folder is gone
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            RemoveFolder(dataFd, name, fd);
            ++removed;
        }
        ::close(fd);
    }
    ::close(dataFd);
    return removed;
}

} // namespace platform
