// Where the program finds its data and whether it keeps its settings beside itself.

#include "platform/ProgramFile.h"

#include "support/Scoped.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void MakeFile(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "text\n";
}

} // namespace

TEST(ProgramFile, DataFolderAndSettingsFolderOfEachLayout)
{
    testsupport::TempDir temp;
    const fs::path root = temp.Root();
    // a build folder or portable copy: the languages beside the program
    fs::create_directories(root / "build" / "Languages");
    // a portable copy that carries only the licence
    MakeFile(root / "copy" / "license.txt");
    // installed under a prefix: bin/ and share/velquist/
    fs::create_directories(root / "usr" / "bin");
    fs::create_directories(root / "usr" / "share" / "velquist" / "Languages");
    MakeFile(root / "usr" / "share" / "velquist" / "license.txt");
    // a lone program, no data anywhere
    fs::create_directories(root / "lone");
    // a folder named Languages is data, a file named so is not
    MakeFile(root / "odd" / "Languages");

    const std::string r = root.string();
    struct Case {
        std::string folder, dataFolder;
        bool portable;
    } const cases[] = {
        {r + "/build", r + "/build", true},
        {r + "/build/", r + "/build", true},
        {r + "/copy", r + "/copy", true},
        // root may write here, yet an installed program keeps its settings in the user's folder
        {r + "/usr/bin", r + "/usr/share/velquist", false},
        {r + "/usr/bin/", r + "/usr/share/velquist", false},
        {r + "/lone", r + "/lone", true},
        {r + "/odd", r + "/odd", true},
        {r + "/missing", r + "/missing", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ProgramDataFolder(c.folder), c.dataFolder) << c.folder;
        EXPECT_EQ(platform::IsPortableProgramFolder(c.folder), c.portable) << c.folder;
    }
}

TEST(ProgramFile, SystemFoldersForProgramsAreNeverTheSettingsFolder)
{
    // whatever lies beside them, and also through links such as /bin -> /usr/bin
    for (const char* folder : {"/usr/bin", "/usr/bin/", "/bin", "/usr/local/bin", "/usr/sbin"})
        EXPECT_FALSE(platform::IsPortableProgramFolder(folder)) << folder;
    EXPECT_FALSE(platform::IsPortableProgramFolder(""));
}
