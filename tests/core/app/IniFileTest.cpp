// settings.ini: an unreadable file is replaced, and the user is told.

#include "support/FileTestSupport.h"
#include "support/Scoped.h"

#include "core/app/IniFile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

using testsupport::TempDir;

// Each case puts something unusable at the path of settings.ini, opens it through IniFile and
// expects a notice naming the path, with the settings reading as empty. A second loop checks the
// opposite: usable content, or no file at all, gives no notice. Reading happens in the
// constructor, so the path must be prepared before the object is made.
TEST(IniFile, AnUnreadableFileIsReplacedWithANotice)
{
    // before: it was deleted without a word
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        const char* why;
    };
    // In the first case the byte E9 announces a longer UTF-8 sequence but a line break follows,
    // which makes the text invalid.
    const Case cases[] = {
        {"not UTF-8", [](const std::string& p) { std::ofstream(p, std::ios::binary) << "[Settings]\nK=caf\xE9\n"; },
         "not UTF-8"},
        {"a folder", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, "settings.ini"},
        {"too large",
         [](const std::string& p) {
             // One byte over the limit, the smallest size that must be refused.
             std::ofstream(p, std::ios::binary) << std::string(core::IniFile::MaxFileBytes + 1, 'x');
         },
         "settings.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        const std::string path = folder.Path("settings.ini");
        c.make(path);
        core::IniFile ini(QString::fromStdString(path));
        EXPECT_TRUE(ini.Notice().contains(QString::fromStdString(path))) << ini.Notice().toStdString();
        EXPECT_TRUE(ini.Notice().contains(QLatin1String(c.why))) << ini.Notice().toStdString();
        // The first case does hold a K, so an empty result shows that nothing of an unreadable
        // file is used.
        EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("K")), QString());
    }
    for (const char* content :
         std::initializer_list<const char*>{"", "[Settings]\nK=ON\n", nullptr}) { // readable, or missing: no notice
        TempDir folder;
        const std::string path = folder.Path("settings.ini");
        // The empty string still creates a file, of no bytes; only nullptr leaves the path
        // missing.
        if (content)
            std::ofstream(path, std::ios::binary) << content;
        EXPECT_TRUE(core::IniFile(QString::fromStdString(path)).Notice().isEmpty());
    }
}
