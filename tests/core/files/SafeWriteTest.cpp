// Writing files without losing them: a full disk, links in the data folder, permissions,
// a read-only folder.

#include "support/FileTestSupport.h"
#include "support/Scoped.h"

#include "core/files/SafeWrite.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sched.h>

using core::WriteFileSafely;
using core::WriteTarget;
using testsupport::FileSizeLimit;
using testsupport::NamesIn;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

void Write(const std::string& path, const std::string& bytes, WriteTarget target)
{
    WriteFileSafely(Q(path), QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), target);
}

mode_t Mode(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

} // namespace

TEST(SafeWrite, AFullDiskIsReportedAndTheOldFileStays)
{
    // below 16 KiB the bytes used to wait in a buffer whose failed flush went unreported
    for (const WriteTarget target : {WriteTarget::UserFile, WriteTarget::DataFile, WriteTarget::HandOverFile})
        for (const std::size_t size : {std::size_t(5000), std::size_t(40000)}) {
            SCOPED_TRACE(std::to_string(int(target)) + " " + std::to_string(size));
            TempDir folder;
            const std::string path = folder.Write("settings.ini", "old content\n");
            {
                FileSizeLimit full(1000);
                try {
                    Write(path, std::string(size, 'x'), target);
                    ADD_FAILURE() << "no error";
                } catch (const std::runtime_error& e) {
                    EXPECT_NE(std::string(e.what()).find("Cannot write \"" + path + "\""), std::string::npos)
                        << e.what();
                }
            }
            EXPECT_EQ(ReadFile(path), "old content\n");
            EXPECT_EQ(NamesIn(folder.Root()), std::vector<std::string>{"settings.ini"}); // nothing left behind
            Write(path, std::string(size, 'y'), target);                                 // room again
            EXPECT_EQ(ReadFile(path), std::string(size, 'y'));
            EXPECT_EQ(NamesIn(folder.Root()), std::vector<std::string>{"settings.ini"});
        }
}

TEST(SafeWrite, ADataFileNeverFollowsALink)
{
    TempDir folder, elsewhere;
    const std::string victim = elsewhere.Write("victim.txt", "someone else's\n");
    const std::string absent = elsewhere.Path("absent.txt");
    const std::string viaLink = folder.Path("temp1.txt"), viaDangling = folder.Path("temp2.txt");
    ASSERT_EQ(::symlink(victim.c_str(), viaLink.c_str()), 0);
    ASSERT_EQ(::symlink(absent.c_str(), viaDangling.c_str()), 0);

    Write(viaLink, "ours", WriteTarget::DataFile);
    Write(viaDangling, "ours too", WriteTarget::HandOverFile);
    EXPECT_EQ(ReadFile(victim), "someone else's\n");
    EXPECT_FALSE(std::filesystem::exists(absent));
    // the links were replaced by files of our own
    EXPECT_FALSE(std::filesystem::is_symlink(viaLink));
    EXPECT_EQ(ReadFile(viaLink), "ours");
    EXPECT_EQ(ReadFile(viaDangling), "ours too");

    // a file the user chose is written where its link points
    const std::string chosen = folder.Path("chosen.txt");
    ASSERT_EQ(::symlink(victim.c_str(), chosen.c_str()), 0);
    Write(chosen, "saved", WriteTarget::UserFile);
    EXPECT_TRUE(std::filesystem::is_symlink(chosen));
    EXPECT_EQ(ReadFile(victim), "saved");
}

TEST(SafeWrite, PermissionsAreKept)
{
    const mode_t oldMask = ::umask(022);
    for (const WriteTarget target : {WriteTarget::UserFile, WriteTarget::DataFile, WriteTarget::HandOverFile}) {
        SCOPED_TRACE(int(target));
        TempDir folder;
        const std::string kept = folder.Write("kept.txt", "old");
        ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
        Write(kept, "new", target);
        EXPECT_EQ(Mode(kept), 0640u);
        EXPECT_EQ(ReadFile(kept), "new");
        const std::string fresh = folder.Path("fresh.txt");
        Write(fresh, "new", target);
        // the data folder's files (settings, the texts handed over) are the user's alone
        EXPECT_EQ(Mode(fresh), target == WriteTarget::UserFile ? 0644u : 0600u);
    }
    ::umask(oldMask);
}

TEST(SafeWrite, AFolderIsNoFile)
{
    TempDir folder;
    std::filesystem::create_directory(folder.Path("sub"));
    for (const WriteTarget target : {WriteTarget::UserFile, WriteTarget::DataFile, WriteTarget::HandOverFile})
        EXPECT_THROW(Write(folder.Path("sub"), "x", target), std::runtime_error);
    EXPECT_THROW(Write(folder.Path("missing/x.txt"), "x", WriteTarget::DataFile), std::runtime_error);
}

TEST(SafeWrite, AWritableFileInAReadOnlyFolderIsWrittenInPlace)
{
    // root may write anywhere: the writing runs as "nobody" then, in a child process
    TempDir folder;
    const std::string path = folder.Write("notes.txt", "old text\n");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(folder.Root().c_str(), 0755), 0);
    } else {
        ASSERT_EQ(::chmod(folder.Root().c_str(), 0555), 0);
    }
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    EXPECT_EXIT(
        {
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::_Exit(3);
            try { // no new file can be made beside a data file: an error, not a write in place
                Write(path, "data", WriteTarget::DataFile);
                std::_Exit(4);
            } catch (const std::runtime_error& e) {
                if (std::string(e.what()).find(path) == std::string::npos)
                    std::_Exit(5);
            }
            try {
                Write(path, "new text\n", WriteTarget::UserFile);
            } catch (const std::runtime_error& e) {
                std::fprintf(stderr, "%s\n", e.what());
                std::_Exit(6);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(path), "new text\n");
    EXPECT_EQ(Mode(path), 0640u);
    EXPECT_EQ(NamesIn(folder.Root()), std::vector<std::string>{"notes.txt"});
    ::chmod(folder.Root().c_str(), 0700); // to be removed
}

namespace {

// In a child process as "nobody" (the writing runs as root otherwise, and root may write
// anywhere): saving `text` over `path`, a file nobody may write in a folder nobody may write to,
// must fail naming the system's reason, and leave the old content whole.
void ExpectFailedSaveInPlaceKeeps(const std::string& path, const std::string& text, const std::string& reason,
                                  const std::string& old)
{
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        std::_Exit(3);
    try {
        Write(path, text, WriteTarget::UserFile);
        std::fprintf(stderr, "no error\n");
        std::_Exit(4);
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).find(reason) == std::string::npos) {
            std::fprintf(stderr, "%s\n", e.what());
            std::_Exit(5);
        }
    }
    if (ReadFile(path) != old) {
        std::fprintf(stderr, "the old file holds %zu bytes now\n", ReadFile(path).size());
        std::_Exit(6);
    }
    std::_Exit(0);
}

} // namespace

TEST(SafeWrite, AFileWrittenInPlaceIsNeverCutFirst)
{
    // a user file in a read-only folder, on a disk with no room for the new text: the old text
    // used to be cut, then the write failed half-way, reported as "Unknown error"
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to write as another user";
    const std::string old = std::string(3000, 'o') + "\n";
    for (const std::size_t size : {std::size_t(5000), std::size_t(400000)}) {
        SCOPED_TRACE(size);
        TempDir folder;
        const std::string path = folder.Write("notes.txt", old);
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(folder.Root().c_str(), 0755), 0);
        EXPECT_EXIT(
            {
                FileSizeLimit full(4000);
                ExpectFailedSaveInPlaceKeeps(path, std::string(size, 'n'), std::strerror(EFBIG), old);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(NamesIn(folder.Root()), std::vector<std::string>{"notes.txt"});
    }
}

TEST(SafeWrite, AFullDiskUnderAFileWrittenInPlaceIsReportedAsSuch)
{
    // a real full disk: a small file system of its own (in a mount namespace of the child)
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    TempDir folder;
    const std::string root = folder.Root().string();
    const std::string old = "the old text\n";
    EXPECT_EXIT(
        {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", root.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
                std::fprintf(stderr, "no mount: %s\n", std::strerror(errno));
                std::_Exit(0); // nothing to check on this machine
            }
            const std::string path = root + "/notes.txt";
            std::ofstream(path, std::ios::binary) << old;
            if (::chown(path.c_str(), 65534, 65534) != 0)
                std::_Exit(7);
            { // the rest of the disk taken
                std::ofstream filler(root + "/filler", std::ios::binary);
                const std::string block(4096, 'f');
                for (int i = 0; i < 1000 && filler.write(block.data(), block.size()); ++i)
                    filler.flush();
            }
            ExpectFailedSaveInPlaceKeeps(path, std::string(100000, 'n'), std::strerror(ENOSPC), old);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SafeWrite, WritingInPlaceGrowsAndShrinksTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to write as another user";
    TempDir folder;
    const std::string path = folder.Write("notes.txt", std::string(1000, 'o'));
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(folder.Root().c_str(), 0755), 0);
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(3);
            for (const std::size_t size : {std::size_t(70000), std::size_t(10), std::size_t(0), std::size_t(999)}) {
                const std::string text(size, static_cast<char>('a' + size % 26));
                Write(path, text, WriteTarget::UserFile);
                if (ReadFile(path) != text)
                    std::_Exit(4);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
