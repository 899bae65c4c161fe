// The data folder: the program's own folder only when no other user can write to it.

#include "support/FileTestSupport.h"
#include "support/Scoped.h"

#include "core/app/AppIdentity.h"
#include "core/files/SafeWrite.h"
#include "platform/FileAccess.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using testsupport::TempDir;

namespace {

// These tests work on real temporary folders: they set permission bits with chmod, call the code
// under test, then read back the path, mode or file text that results. The same rule is tried from
// two sides, once for choosing the data folder and once for writing hand-over files into a folder.
// The last test forks a child that dies partway through overwriting a file, and the parent's later
// call to choose the data folder has to repair it. Its journal folder and step hook are settings
// of the whole process, so the child makes them on its own side of the fork.
mode_t Mode(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

TEST(AppIdentity, TheProgramFolderIsTheDataFolderOnlyWhenNoOtherUserCanWriteToIt)
{
    // before: only a folder everybody may write to was refused; a group's (2775) was taken
    struct Case {
        mode_t mode;
        bool otherOwner;
        bool taken;
    };
    // Write bits for the group (020) or for others (002) rule a folder out: 02775 fails on the
    // first, 0703 on the second. The last row has neither, so only its owner can be the reason for
    // refusing it.
    const Case cases[] = {
        {0700, false, true},  {0755, false, true},  {02775, false, false}, {0770, false, false},
        {0777, false, false}, {0703, false, false}, {0755, true, false},
    };
    for (const Case& c : cases) {
        // The row is passed over without a message, so a run as an ordinary user checks six of the
        // seven cases.
        if (c.otherOwner && ::geteuid() != 0)
            continue; // needs root to give the folder away
        // The mode is printed in decimal: a failure for 0755 is traced as 493.
        SCOPED_TRACE(std::to_string(c.mode) + (c.otherOwner ? " another user's" : ""));
        TempDir program, home;
        ASSERT_EQ(::chmod(program.Root().c_str(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(program.Root().c_str(), 65534, 65534), 0);
        }
        const QString chosen = core::ChooseAppDataPath(Q(program.Root().string()), Q(home.Root().string()),
                                                       QStringLiteral("QUILLON"), QStringLiteral("Velquist"));
        EXPECT_EQ(chosen, c.taken ? Q(program.Root().string() + "/") : Q(home.Root().string() + "/QUILLON/Velquist/"));
    }
}

TEST(AppIdentity, ADataFolderInTheHomeThatOthersMayWriteToIsMadePrivate)
{
    TempDir home;
    const std::string folder = home.Path("QUILLON/Velquist");
    std::filesystem::create_directories(folder);
    // Set explicitly because the umask may have taken write bits away when the folder was created.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    // With an empty program folder only the home is left to choose, and the existing folder there
    // must be kept and tightened, not passed over.
    EXPECT_EQ(core::ChooseAppDataPath(QString(), Q(home.Root().string()), QStringLiteral("QUILLON"),
                                      QStringLiteral("Velquist")),
              Q(folder + "/"));
    EXPECT_EQ(Mode(folder) & 022, 0u);
}

TEST(AppIdentity, HandOverFilesGoOnlyIntoAFolderOfTheUsersOwn)
{
    TempDir data;
    const std::string path = data.Path("run-x/temp1.txt");
    std::filesystem::create_directories(data.Path("run-x"));
    // 0755 is refused here although the data folder may have it: hand-over files need a stricter
    // folder, and of the modes tried only 0700 passes.
    for (const mode_t mode : {mode_t(0777), mode_t(0770), mode_t(0755)}) {
        ASSERT_EQ(::chmod(data.Path("run-x").c_str(), mode), 0);
        EXPECT_THROW(core::WriteFileSafely(Q(path), QByteArray("text"), core::WriteTarget::HandOverFile),
                     std::runtime_error)
            << mode;
        // The refusal has to come before anything is created; a file left behind would also spoil
        // the next pass, which uses the same path.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    ASSERT_EQ(::chmod(data.Path("run-x").c_str(), 0700), 0);
    core::WriteFileSafely(Q(path), QByteArray("text"), core::WriteTarget::HandOverFile);
    EXPECT_EQ(testsupport::ReadFile(path), "text");
}

TEST(AppIdentity, TheStartPutsBackAFileAKilledCopyWasWritingInPlace)
{
    TempDir program, home, documents;
    ASSERT_EQ(::chmod(program.Root().c_str(), 0700), 0);
    // The new text must be the shorter one, or there would be no old end to cut: after 100 bytes
    // of n, 9900 bytes of o are still in the file.
    const std::string oldText(10000, 'o'), newText(100, 'n');
    const std::string path = documents.Write("notes.txt", oldText);
    const pid_t copy = ::fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) { // killed when the new text is written and the old end not yet cut
        platform::SetInPlaceJournalFolder(program.Root().string());
        // SIGKILL cannot be caught, so no cleanup runs in the child and whatever it put in the
        // journal folder stays for the parent to find. Returning 0 lets the earlier steps go
        // ahead.
        platform::SetFileStepHook([](platform::FileStep step, std::size_t&) {
            if (step == platform::FileStep::Truncate)
                ::raise(SIGKILL);
            return 0;
        });
        platform::OverwriteFileInPlace(path, newText.data(), newText.size());
        // Reached only if the kill did not happen; the normal exit then fails the WIFSIGNALED
        // check. _Exit skips destructors and exit handlers, so the child does not act on the
        // objects it shares by copy with the parent.
        std::_Exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(copy, &status, 0), copy);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Proves that the child died between writing and cutting; otherwise the check for the old text
    // below could pass with nothing to restore.
    ASSERT_EQ(testsupport::ReadFile(path), newText + oldText.substr(newText.size())); // a mix
    // The restoring is a side effect of choosing the folder. It must follow waitpid, when the
    // child is surely dead, and it needs the program folder at 0700 so that this folder is the one
    // chosen.
    EXPECT_EQ(core::ChooseAppDataPath(Q(program.Root().string()), Q(home.Root().string()), QStringLiteral("QUILLON"),
                                      QStringLiteral("Velquist")),
              Q(program.Root().string() + "/"));
    EXPECT_EQ(testsupport::ReadFile(path), oldText);
    EXPECT_TRUE(testsupport::NamesIn(program.Root()).empty());
    // The child's setting ended with the child; this clears the one in this process, so that later
    // tests do not depend on a temporary folder of this one.
    platform::SetInPlaceJournalFolder({});
}
