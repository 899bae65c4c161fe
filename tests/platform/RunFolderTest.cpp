// Each running copy's own folder in the data folder: private, apart from the others', removed
// at the end, and those of copies that died cleaned up by the next one.

#include "platform/RunFolder.h"
#include "support/FileTestSupport.h"
#include "support/Scoped.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

using testsupport::NamesIn;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

mode_t Mode(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A copy that dies without cleaning up: its folder, with a hand-over file in it, stays.
std::string DeadCopysFolder(const std::string& data)
{
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        platform::RunFolder folder;
        if (folder.Create(data) != 0)
            std::_Exit(1);
        std::ofstream(folder.Path() + "temp1.txt") << "the dead copy's text";
        (void)!::write(out[1], folder.Path().data(), folder.Path().size());
        std::_Exit(0); // no destructor runs
    }
    ::close(out[1]);
    char buf[4096];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

TEST(RunFolder, EachCopyHasAPrivateFolderOfItsOwn)
{
    TempDir data;
    std::set<std::string> paths;
    {
        platform::RunFolder copies[6];
        for (platform::RunFolder& copy : copies) {
            ASSERT_EQ(copy.Create(data.Root().string()), 0);
            EXPECT_EQ(copy.Path().rfind(data.Root().string() + "/run-", 0), 0u) << copy.Path();
            EXPECT_EQ(copy.Path().back(), '/');
            EXPECT_EQ(Mode(copy.Path()), 0700u);
            paths.insert(copy.Path());
            std::ofstream(copy.Path() + "temp1.txt") << copy.Path();
        }
        EXPECT_EQ(paths.size(), 6u);
        // a copy starting now removes none of the running copies' folders or files
        platform::RunFolder late;
        ASSERT_EQ(late.Create(data.Root().string()), 0);
        for (const std::string& path : paths)
            EXPECT_EQ(ReadFile(path + "temp1.txt"), path);
    }
    EXPECT_EQ(NamesIn(data.Root()), std::vector<std::string>{}); // each removed its own at the end
}

TEST(RunFolder, FoldersOfCopiesThatDiedAreRemovedByTheNextOne)
{
    TempDir data, elsewhere;
    const std::string dead = DeadCopysFolder(data.Root().string());
    ASSERT_FALSE(dead.empty());
    ASSERT_TRUE(std::filesystem::exists(dead + "temp1.txt"));
    // what is not a copy's folder stays: other names, and a link named like one
    const std::string victim = elsewhere.Write("victim.txt", "kept");
    std::filesystem::create_directory(data.Path("runner"));
    std::filesystem::create_directory_symlink(elsewhere.Root(), data.Path("run-link"));
    data.Write("settings.ini", "[Settings]\r\n");

    platform::RunFolder next;
    ASSERT_EQ(next.Create(data.Root().string()), 0);
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_EQ(ReadFile(victim), "kept");
    const std::string own = std::filesystem::path(next.Path()).parent_path().filename().string();
    std::vector<std::string> names = NamesIn(data.Root());
    names.erase(std::remove(names.begin(), names.end(), own), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"run-link", "runner", "settings.ini"}));
}

TEST(RunFolder, AFolderThatCannotBeMadeIsAnError)
{
    platform::RunFolder folder;
    EXPECT_NE(folder.Create("/nonexistent/folder"), 0);
    EXPECT_TRUE(folder.Path().empty());
}

TEST(RunFolder, AFolderThatIsNoLongerTheCopysOwnIsRefusedBeforeUse)
{
    // before: only checked when made: another user who could write to the data folder could
    // put a folder of theirs in its place and feed the result window their text
    TempDir data;
    platform::RunFolder folder;
    ASSERT_EQ(folder.Create(data.Root().string()), 0);
    const std::string path = folder.Path().substr(0, folder.Path().size() - 1);
    EXPECT_EQ(folder.Verify(), 0);
    struct Case {
        const char* what;
        std::function<void()> change, undo;
        int error;
    };
    const std::string moved = data.Path("moved");
    const Case cases[] = {
        {"opened to the group", [&] { ::chmod(path.c_str(), 0770); }, [&] { ::chmod(path.c_str(), 0700); }, EPERM},
        {"readable by others", [&] { ::chmod(path.c_str(), 0755); }, [&] { ::chmod(path.c_str(), 0700); }, EPERM},
        {"another folder in its place",
         [&] {
             ::rename(path.c_str(), moved.c_str());
             ::mkdir(path.c_str(), 0700);
         },
         [&] {
             ::rmdir(path.c_str());
             ::rename(moved.c_str(), path.c_str());
         },
         EPERM},
        {"a link in its place",
         [&] {
             ::rename(path.c_str(), moved.c_str());
             (void)!::symlink(moved.c_str(), path.c_str());
         },
         [&] {
             ::unlink(path.c_str());
             ::rename(moved.c_str(), path.c_str());
         },
         ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(folder.Verify(), c.error);
        c.undo();
        EXPECT_EQ(folder.Verify(), 0);
    }
    if (::geteuid() == 0) { // another user's
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        EXPECT_EQ(folder.Verify(), EPERM);
        ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    }
    EXPECT_EQ(platform::RunFolder().Verify(), ENOENT);
}
