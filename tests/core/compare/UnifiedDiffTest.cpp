// Unified diffs: GNU patch applied to the first file gives the second byte for byte, whatever
// the line ends, the encoding or the missing last line end; hunks as GNU diff prints them.

#include "core/compare/UnifiedDiff.h"
#include "support/FileTestSupport.h"
#include "support/Scoped.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

using namespace core;

namespace {

const PatchFileLabel Label1{"a", "2026-01-01 00:00:00.000000000 +0000"};
const PatchFileLabel Label2{"b", "2026-01-01 00:00:00.000000000 +0000"};

std::string Diff(const std::string& a, const std::string& b, int context = 3, CompareOptions options = {})
{
    testsupport::TempDir dir;
    return UnifiedDiffOfFiles(dir.Write("a", a), dir.Write("b", b), options, context, "CP1252");
}

// Applies patch to a copy of a with GNU patch; the patched bytes.
std::string Patched(const std::string& a, const std::string& patch)
{
    testsupport::TempDir dir;
    const std::string file = dir.Write("file", a), diff = dir.Write("diff", patch), out = dir.Path("out");
    const std::string cmd = "patch --quiet --force --binary -o '" + out + "' '" + file + "' '" + diff + "' 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    return testsupport::ReadFile(out);
}

} // namespace

TEST(UnifiedDiff, PatchGivesTheSecondFileByteForByte)
{
    struct Case {
        const char* what;
        std::string a, b;
    };
    std::string many, manyChanged;
    for (int i = 1; i <= 40; ++i) {
        many += "line " + std::to_string(i) + "\n";
        manyChanged += (i % 9 == 0 ? "changed " : "line ") + std::to_string(i) + "\n";
    }
    const Case cases[] = {
        {"one line changed", "a\nb\nc\n", "a\nx\nc\n"},
        {"no last line end in the first", "a\nb", "a\nb\n"},
        {"no last line end in the second", "a\nb\n", "a\nb"},
        {"no last line end in either, last line changed", "a\nb", "a\nc"},
        {"no last line end, line added after", "a", "a\nb\n"},
        {"first empty", "", "a\nb\n"},
        {"second empty", "a\nb\n", ""},
        {"empty against a lone line end", "", "\n"},
        {"CR LF kept", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\nd\r\n"},
        {"CR LF against LF", "a\r\nb\r\n", "a\nb\n"},
        {"mixed line ends", "a\r\nb\nc\r\n", "a\nb\r\nc\r\n"},
        {"lone CR inside lines", "a\rb\nc\n", "a\rX\nc\nd\n"},
        {"lone CR files", "a\rb\rc\r", "a\rB\rc\r"},
        {"Latin-1", "caf\xE9\nna\xEFve\n", "caf\xE9\nna\xEFvet\xE9\n"},
        {"Latin-1 against UTF-8 of the same text", "caf\xE9\n", "caf\xC3\xA9\n"},
        {"UTF-8 byte-order mark on one side",
         "\xEF\xBB\xBF"
         "a\nb\n",
         "a\nb\n"},
        {"byte-order mark only", "\xEF\xBB\xBF", "a\n"},
        {"UTF-16 LE",
         std::string("\xFF\xFE"
                     "a\0\n\0b\0\n\0c\0\n\0",
                     14),
         std::string("\xFF\xFE"
                     "a\0\n\0x\0\n\0c\0\n\0",
                     14)},
        {"UTF-16 BE", std::string("\xFE\xFF\0a\0\n\0b\0\n", 10), std::string("\xFE\xFF\0a\0\n\0c\0\n\0d", 12)},
        {"changes at the first and last lines", "first\nb\nc\nd\nlast\n", "FIRST\nb\nc\nd\nLAST\n"},
        {"hunks apart and together", many, manyChanged},
        {"NUL bytes", std::string("a\0b\nc\n", 6), std::string("a\0b\nd\n", 6)},
        {"blank lines", "\n\n\n", "\n\nx\n\n"},
    };
    for (const Case& c : cases)
        for (const int context : {3, 0, 1}) {
            SCOPED_TRACE(std::string(c.what) + ", context " + std::to_string(context));
            const std::string patch = Diff(c.a, c.b, context);
            ASSERT_FALSE(patch.empty());
            EXPECT_EQ(Patched(c.a, patch), c.b) << patch;
        }
}

TEST(UnifiedDiff, TheSameBytesGiveNothing)
{
    for (const std::string text : {"", "a\n", "a\nb", "a\r\nb\r\n", "caf\xE9\n", "\xEF\xBB\xBFx\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Diff(text, text), "");
        EXPECT_EQ(Diff(text, text, 0), "");
    }
    // equal after the options, with the same line ends: nothing to change
    EXPECT_EQ(Diff("Abc\n", "aBC\n", 3, {true, false}), "");
}

TEST(UnifiedDiff, HunksAsGnuDiffPrintsThem)
{
    struct Case {
        std::string a, b;
        int context;
        std::string hunks; // without the two header lines
    };
    std::string twenty, at4and11, at4and12;
    for (int i = 1; i <= 20; ++i) {
        twenty += std::to_string(i) + "\n";
        at4and11 += (i == 4 || i == 11 ? "x" : std::to_string(i)) + "\n";
        at4and12 += (i == 4 || i == 12 ? "x" : std::to_string(i)) + "\n";
    }
    const Case cases[] = {
        {"a\nb\nc\n", "a\nB\nc\nd", 3, "@@ -1,3 +1,4 @@\n a\n-b\n+B\n c\n+d\n\\ No newline at end of file\n"},
        {"a\nb\nc\n", "a\nB\nc\nd", 0, "@@ -2 +2 @@\n-b\n+B\n@@ -3,0 +4 @@\n+d\n\\ No newline at end of file\n"},
        {"", "a\n", 3, "@@ -0,0 +1 @@\n+a\n"},
        {"a\n", "", 3, "@@ -1 +0,0 @@\n-a\n"},
        {"a\nb", "a\nb\n", 3, "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
        // six lines between two changes: one hunk; seven: two
        {twenty, at4and11, 3, ""},
        {twenty, at4and12, 3, ""},
    };
    for (const Case& c : cases) {
        const std::string patch = Diff(c.a, c.b, c.context);
        const std::size_t body = patch.find("@@");
        ASSERT_NE(body, std::string::npos) << patch;
        if (!c.hunks.empty()) {
            EXPECT_EQ(patch.substr(body), c.hunks);
        }
    }
    auto headers = [](const std::string& patch) {
        std::string out;
        for (std::size_t at = 0; (at = patch.find("\n@@", at)) != std::string::npos; ++at)
            out += patch.substr(at + 1, patch.find('\n', at + 1) - at - 1) + ";";
        return out;
    };
    EXPECT_EQ(headers(Diff(twenty, at4and11)), "@@ -1,14 +1,14 @@;");
    EXPECT_EQ(headers(Diff(twenty, at4and12)), "@@ -1,7 +1,7 @@;@@ -9,7 +9,7 @@;");
}

TEST(UnifiedDiff, HeaderNamesTheFilesWithTheirTimes)
{
    testsupport::TempDir dir;
    const std::string a = dir.Write("a", "x\n"), b = dir.Write("b", "y\n");
    const std::string patch = UnifiedDiffOfFiles(a, b, {}, 3, "CP1252");
    const std::string first = patch.substr(0, patch.find('\n'));
    // "--- NAME\t2026-12-16 15:22:25.123456789 +0000"
    ASSERT_EQ(first.rfind("--- " + a + "\t", 0), 0u) << first;
    const std::string time = first.substr(4 + a.size() + 1);
    EXPECT_EQ(time.size(), 35u) << time;
    EXPECT_EQ(time[4], '-');
    EXPECT_EQ(time[19], '.');
    EXPECT_EQ(time[29], ' ');
    EXPECT_TRUE(time[30] == '+' || time[30] == '-');
    EXPECT_EQ(patch.substr(patch.find('\n') + 1, 4 + b.size() + 1), "+++ " + b + "\t");
}

TEST(UnifiedDiff, IgnoredDifferencesStayContext)
{
    // with Ignore Case the middle line matches and is printed as the first file has it
    const std::string patch = Diff("a\nB\nc\n", "a\nb\nC\nd\n", 3, {true, false});
    EXPECT_EQ(patch.substr(patch.find("@@")), "@@ -1,3 +1,4 @@\n a\n B\n c\n+d\n");
    // different line ends are never ignored: the patch still ends every line right
    const std::string ends = Diff("a\nB\r\n", "a\nb\n", 3, {true, false});
    EXPECT_EQ(Patched("a\nB\r\n", ends), "a\nb\n");
}

TEST(UnifiedDiff, RecordsThatDoNotFitAreRefused)
{
    const RawText a = SplitRawText("a\nb\n"), b = SplitRawText("a\n");
    std::vector<textdiff::TCompareRec> records(1);
    records[0].Kind = textdiff::ckNone;
    EXPECT_THROW(MakeUnifiedDiff(records, a, b, false, 3, Label1, Label2), std::invalid_argument);
    records[0].oldIndex1 = 5;
    EXPECT_THROW(MakeUnifiedDiff(records, a, b, false, 3, Label1, Label2), std::invalid_argument);
}

TEST(UnifiedDiff, RawLinesFollowTheComparisonsLines)
{
    struct Case {
        std::string bytes;
        std::size_t lines;
    };
    const Case cases[] = {
        {"", 0},
        {"\xEF\xBB\xBF", 0},
        {"a", 1},
        {"a\r\n\r\n", 2},
        {"a\r\rb", 3},
        {std::string("\xFF\xFE"
                     "a\0\r\0\n\0b\0",
                     10),
         2},
        {std::string("\xFE\xFF\0\r\0\r", 6), 2},
    };
    for (const Case& c : cases) {
        const RawText raw = SplitRawText(c.bytes);
        EXPECT_EQ(raw.lines.size(), c.lines) << c.bytes;
        if (!raw.lines.empty()) {
            EXPECT_EQ(raw.lines.front().start, 0u);
            EXPECT_EQ(raw.lines.back().end, c.bytes.size());
        }
    }
}
