// The program's command line: files, --help, --version and what it refuses.

#include "core/app/CommandLine.h"
#include "core/app/BuildSettings.h"

#include <gtest/gtest.h>

using namespace core;
using Action = CommandLine::Action;

TEST(CommandLineTest, FilesHelpVersionAndErrors)
{
    struct Case {
        QStringList arguments; // after the program's name
        Action action;
        QStringList files;
        const char* outputHas;
    };
    const Case cases[] = {
        {{}, Action::Start, {}, ""},
        {{"a.txt"}, Action::Start, {"a.txt"}, ""},
        {{"a.txt", "b b.txt"}, Action::Start, {"a.txt", "b b.txt"}, ""},
        {{"--", "-x.txt", "b.txt"}, Action::Start, {"-x.txt", "b.txt"}, ""}, // a file whose name starts with -
        {{"a", "b", "c"}, Action::Error, {}, "velquist: at most two files can be compared, 3 were given\n"},
        {{"--frobnicate", "a"}, Action::Error, {}, "velquist: Unknown option 'frobnicate'."},
        {{"--help"}, Action::Help, {}, "Usage: velquist [FILE1 [FILE2]]\n"},
        {{"a", "-h"}, Action::Help, {}, "difftool.velquist.cmd 'velquist \"$LOCAL\" \"$REMOTE\"'"},
        {{"--version"}, Action::Version, {}, "velquist (Velquist) "},
        {{"-v"}, Action::Version, {}, ProgramVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("/usr/bin/velquist")} + c.arguments);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.files, c.files);
        EXPECT_TRUE(line.output.contains(QString::fromUtf8(c.outputHas))) << line.output.toStdString();
        if (c.action == Action::Error) {
            EXPECT_TRUE(line.output.endsWith(QStringLiteral("Try 'velquist --help' for more information.\n")));
        }
        if (c.action == Action::Start) {
            EXPECT_TRUE(line.output.isEmpty());
        }
    }
}
