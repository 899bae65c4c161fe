// Writing files when things go wrong: a kill or a failed step in the middle of an in-place
// write, a failed flush or close, the writability probe, temporary files of copies that died.

#include "support/FileTestSupport.h"
#include "support/Scoped.h"

#include "core/app/AppIdentity.h"
#include "core/files/SafeWrite.h"
#include "platform/FileAccess.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

using platform::FileStep;
using testsupport::NamesIn;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// the step the hook acts on, counted from 1 over every step of the write
std::atomic<int> stepCount{0};
std::atomic<int> actOnStep{0};
std::atomic<bool> dieAtNextStep{false};
std::atomic<int> failWith{0};
FileStep failStep = FileStep::Write;

// Kills the process at the chosen step; a write there is done in half first.
int KillAtStep(FileStep step, std::size_t& size)
{
    if (dieAtNextStep)
        ::raise(SIGKILL);
    if (++stepCount != actOnStep)
        return 0;
    if (step == FileStep::Write && size > 1) {
        size /= 2;
        dieAtNextStep = true;
        return 0;
    }
    ::raise(SIGKILL);
    return 0;
}

// Fails the chosen step (counted over all steps) with failWith.
int FailAtStep(FileStep, std::size_t&)
{
    return ++stepCount == actOnStep ? failWith.load() : 0;
}

// Fails the first step of the kind failStep with failWith.
int FailFirstOfKind(FileStep step, std::size_t&)
{
    if (step != failStep || stepCount++ > 0)
        return 0;
    return failWith.load();
}

struct HookReset {
    ~HookReset() { platform::SetFileStepHook(nullptr); }
};

struct SizePair {
    std::size_t oldSize, newSize;
};

std::string Text(std::size_t size, char c)
{
    std::string text(size, c);
    for (std::size_t i = 80; i < size; i += 81)
        text[i] = '\n';
    return text;
}

} // namespace

TEST(FileAccess, AKillAtAnyStepOfAnInPlaceWriteLeavesTheOldOrTheNewText)
{
    // before: a kill between overwriting the start and cutting the end left new text followed
    // by old text, or half of the new one
    for (const SizePair sizes : {SizePair{3000, 200000}, SizePair{200000, 5000}, SizePair{4096, 4096}}) {
        SCOPED_TRACE(std::to_string(sizes.oldSize) + " -> " + std::to_string(sizes.newSize));
        TempDir folder, journals;
        const std::string oldText = Text(sizes.oldSize, 'o'), newText = Text(sizes.newSize, 'n');
        const std::string path = folder.Write("notes.txt", oldText);
        int killedOld = 0, killedNew = 0;
        for (int step = 1;; ++step) {
            ASSERT_LT(step, 1000);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                platform::SetInPlaceJournalFolder(journals.Root().string());
                actOnStep = step;
                platform::SetFileStepHook(KillAtStep);
                const int err = platform::OverwriteFileInPlace(path, newText.data(), newText.size());
                std::_Exit(err == 0 ? 0 : 10);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            if (WIFEXITED(status)) { // the write ended before that step: every step was tried
                EXPECT_EQ(WEXITSTATUS(status), 0);
                EXPECT_EQ(ReadFile(path), newText);
                EXPECT_TRUE(NamesIn(journals.Root()).empty());
                EXPECT_GT(step, 4);
                break;
            }
            ASSERT_TRUE(WIFSIGNALED(status));
            // the next start
            platform::RecoverInPlaceWrites(journals.Root().string());
            platform::RemoveStaleTemporaryFiles(journals.Root().string());
            const std::string now = ReadFile(path);
            EXPECT_TRUE(now == oldText || now == newText)
                << "killed at step " << step << ": " << now.size() << " bytes";
            (now == oldText ? killedOld : killedNew)++;
            EXPECT_TRUE(NamesIn(journals.Root()).empty()) << "killed at step " << step;
            EXPECT_EQ(NamesIn(folder.Root()), std::vector<std::string>{"notes.txt"});
            // the old text again for the next round
            std::ofstream(path, std::ios::binary | std::ios::trunc) << oldText;
        }
        EXPECT_GT(killedOld, 2);
    }
}

TEST(FileAccess, AFailedStepOfAnInPlaceWriteLeavesTheOldTextAndSaysWhy)
{
    HookReset reset;
    for (const int error : {EIO, ENOSPC})
        for (const SizePair sizes : {SizePair{3000, 200000}, SizePair{200000, 5000}}) {
            SCOPED_TRACE(std::to_string(sizes.oldSize) + " -> " + std::to_string(sizes.newSize));
            TempDir folder, journals;
            platform::SetInPlaceJournalFolder(journals.Root().string());
            const std::string oldText = Text(sizes.oldSize, 'o'), newText = Text(sizes.newSize, 'n');
            const std::string path = folder.Write("notes.txt", oldText);
            for (int step = 1;; ++step) {
                ASSERT_LT(step, 1000);
                stepCount = 0;
                actOnStep = step;
                failWith = error;
                platform::SetFileStepHook(FailAtStep);
                const int err = platform::OverwriteFileInPlace(path, newText.data(), newText.size());
                platform::SetFileStepHook(nullptr);
                if (err == 0) {
                    EXPECT_EQ(ReadFile(path), newText);
                    EXPECT_GT(step, 4);
                    break;
                }
                EXPECT_EQ(err, error) << "step " << step;
                EXPECT_EQ(ReadFile(path), oldText) << "failed at step " << step;
                EXPECT_TRUE(NamesIn(journals.Root()).empty()) << "failed at step " << step;
            }
        }
    platform::SetInPlaceJournalFolder({});
}

TEST(FileAccess, AFailedWriteFlushOrCloseFailsTheSaveAndKeepsTheOldFile)
{
    // before: a failed fdatasync or close of a user's file was shown as a success
    HookReset reset;
    struct Case {
        core::WriteTarget target;
        FileStep step;
        int error;
    };
    const Case cases[] = {
        {core::WriteTarget::UserFile, FileStep::Sync, EIO},      {core::WriteTarget::UserFile, FileStep::Close, EIO},
        {core::WriteTarget::UserFile, FileStep::Close, ENOSPC},  {core::WriteTarget::UserFile, FileStep::Write, EIO},
        {core::WriteTarget::DataFile, FileStep::Sync, EIO},      {core::WriteTarget::DataFile, FileStep::Close, ENOSPC},
        {core::WriteTarget::HandOverFile, FileStep::Close, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.target)) + " step " + std::to_string(int(c.step)));
        TempDir folder;
        const std::string path = folder.Write("notes.txt", "old text\n");
        stepCount = 0;
        failStep = c.step;
        failWith = c.error;
        platform::SetFileStepHook(FailFirstOfKind);
        try {
            const QByteArray text("new text\n");
            core::WriteFileSafely(QString::fromStdString(path), text, c.target);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(std::strerror(c.error)), std::string::npos) << e.what();
        }
        platform::SetFileStepHook(nullptr);
        EXPECT_EQ(ReadFile(path), "old text\n");
        EXPECT_EQ(NamesIn(folder.Root()), std::vector<std::string>{"notes.txt"});
    }
}

TEST(FileAccess, TheWritabilityProbeIsDecidedByNoOtherCopy)
{
    // before: one fixed name, "chk.tmp": a leftover one, or another copy probing at the same
    // moment, made a writable program folder count as not writable
    TempDir folder;
    folder.Write("chk.tmp", "");
    const QString name = QString::fromStdString(folder.Root().string());
    EXPECT_TRUE(core::IsFolderWritable(name));
    std::atomic<int> notWritable{0};
    std::vector<std::thread> copies;
    for (int copy = 0; copy < 6; ++copy)
        copies.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (!platform::CanMakeFileIn(folder.Root().string()))
                    ++notWritable;
        });
    for (std::thread& copy : copies)
        copy.join();
    EXPECT_EQ(notWritable, 0);
    EXPECT_EQ(NamesIn(folder.Root()), std::vector<std::string>{"chk.tmp"}); // nothing else left
    EXPECT_FALSE(core::IsFolderWritable(QStringLiteral("/nonexistent/folder")));
}

TEST(FileAccess, TemporaryFilesOfCopiesThatAreGoneAreRemovedOnlyThose)
{
    TempDir folder;
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        std::_Exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());
    auto age = [&](const std::string& name, int days) {
        const std::time_t then = std::time(nullptr) - days * 24 * 60 * 60 - 60;
        utimbuf times{then, then};
        ASSERT_EQ(::utime(folder.Path(name).c_str(), &times), 0);
    };
    // removed
    folder.Write(".settings.ini." + dead + "-123.tmp", "x");
    folder.Write(".notes.txt." + dead + "-5.tmp", "x");
    folder.Write(".settings.ini.48213.tmp", "x"); // of an earlier version, two days old
    age(".settings.ini.48213.tmp", 2);
    folder.Write(".settings.ini." + alive + "-7.tmp", "x"); // the process id taken again since
    age(".settings.ini." + alive + "-7.tmp", 2);
    // kept
    folder.Write(".settings.ini." + alive + "-9.tmp", "x"); // a copy that runs is writing it
    folder.Write(".settings.ini.777.tmp", "x");             // without a process id, fresh
    folder.Write("settings.ini", "x");
    folder.Write("notes." + dead + "-1.tmp", "x"); // not one of ours: no leading dot
    ASSERT_EQ(::symlink("settings.ini", folder.Path(".link." + dead + "-1.tmp").c_str()), 0);
    ASSERT_EQ(::mkdir(folder.Path(".dir." + dead + "-1.tmp").c_str(), 0700), 0);

    EXPECT_EQ(platform::RemoveStaleTemporaryFiles(folder.Root().string()), 4);
    std::vector<std::string> kept{".dir." + dead + "-1.tmp",           ".link." + dead + "-1.tmp",
                                  ".settings.ini." + alive + "-9.tmp", ".settings.ini.777.tmp",
                                  "notes." + dead + "-1.tmp",          "settings.ini"};
    std::sort(kept.begin(), kept.end()); // as NamesIn lists them, whatever the process ids
    EXPECT_EQ(NamesIn(folder.Root()), kept);
}

TEST(FileAccess, ASaveRemovesWhatAKilledSaveOfTheSameFileLeftBesideIt)
{
    TempDir folder;
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        std::_Exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string path = folder.Write("notes.txt", "old\n");
    folder.Write(".notes.txt." + std::to_string(gone) + "-42.tmp", "half of a save");
    folder.Write(".other.txt." + std::to_string(gone) + "-42.tmp", "another file's"); // left for its own save
    core::WriteFileSafely(QString::fromStdString(path), QByteArray("new\n"), core::WriteTarget::UserFile);
    EXPECT_EQ(ReadFile(path), "new\n");
    EXPECT_EQ(NamesIn(folder.Root()),
              (std::vector<std::string>{".other.txt." + std::to_string(gone) + "-42.tmp", "notes.txt"}));
}

TEST(FileAccess, AFileTheUserMayNotWriteIsNotReplaced)
{
    // the folder would let a new file take its name; the file's own bits say no (root may
    // write anything: the save runs as "nobody" then)
    TempDir folder;
    const std::string path = folder.Write("notes.txt", "old\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(folder.Root().c_str(), 0777), 0);
    }
    EXPECT_EXIT(
        {
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::_Exit(3);
            const std::string text = "new\n";
            std::_Exit(platform::ReplaceUserFile(path, text.data(), text.size()) == EACCES ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(path), "old\n");
    EXPECT_EQ(NamesIn(folder.Root()), std::vector<std::string>{"notes.txt"});
    ::chmod(folder.Root().c_str(), 0700);
}
