// Unified diffs: GNU patch applied to the first file gives the second byte for byte, whatever
// the line ends, the encoding or the missing last line end; hunks as GNU diff prints them.

#include "core/compare/UnifiedDiff.h"
#include "support/FileTestSupport.h"
#include "support/Scoped.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        // compared as their bytes, as GNU diff compares them
        {"UTF-8 mark before bytes that are not UTF-8",
         "\xEF\xBB\xBF"
         "caf\xE9\nx\n",
         "\xEF\xBB\xBF"
         "caf\xE9\ny\n"},
        {"UTF-8 mark before bytes that are not UTF-8, against valid UTF-8",
         "\xEF\xBB\xBF"
         "a\n\xFF\n",
         "\xEF\xBB\xBF"
         "a\n\xC3\xA9\n"},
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

TEST(UnifiedDiff, NamesAreQuotedAsGnuDiffQuotesThem)
{
    struct Case {
        std::string name, quoted;
    };
    const Case cases[] = {
        {"plain.txt", "plain.txt"},
        {"dir/sub dir/a-b_c.txt", "dir/sub dir/a-b_c.txt"}, // a space alone needs nothing
        {"it's $x", "it's $x"},
        {"new\nline", "\"new\\nline\""},
        {"a\tb", "\"a\\tb\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"q\"uote", "\"q\\\"uote\""},
        {"cr\rbell\aform\fvt\vbs\b", "\"cr\\rbell\\aform\\fvt\\vbs\\b\""},
        {"ctl\x01x\x1b", "\"ctl\\001x\\033\""},
        {"del\x7f", "\"del\\177\""},
        {"caf\xC3\xA9", "\"caf\\303\\251\""},
        {"lat\xE9", "\"lat\\351\""},
        {"bidi\xE2\x80\xAEtxt.exe", "\"bidi\\342\\200\\256txt.exe\""},
        {"notes.txt\n+++ victim.txt\n@@ -1 +1 @@\n-safe\n+pwned\n",
         "\"notes.txt\\n+++ victim.txt\\n@@ -1 +1 @@\\n-safe\\n+pwned\\n\""},
    };
    std::vector<textdiff::TCompareRec> deleted(1);
    deleted[0].Kind = textdiff::ckDelete;
    deleted[0].oldIndex1 = 0;
    deleted[0].oldIndex2 = -1;
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(QuotePatchName(c.name), c.quoted);
        // the header names the caller's names, quoted
        const std::string patch = MakeUnifiedDiff(deleted, SplitRawText("x\n"), SplitRawText(""), false, 3,
                                                  {c.name, "T1"}, {"other name", "T2"});
        EXPECT_EQ(patch.substr(0, patch.find("\n@@")), "--- " + c.quoted + "\tT1\n+++ other name\tT2") << patch;
        // as GNU diff writes it (which quotes a space too, and leaves DEL as it is)
        if (c.name.find_first_of(" /\x7F") != std::string::npos)
            continue;
        const std::string file = dir.Write(c.name, "x\n"), empty = dir.Write("empty", "");
        const std::string cmd = "cd '" + dir.Root().string() + "' && diff -u \"$NAME\" empty";
        ::setenv("NAME", c.name.c_str(), 1);
        FILE* gnu = ::popen(cmd.c_str(), "r");
        ASSERT_NE(gnu, nullptr);
        std::string out;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, gnu)) > 0;)
            out.append(buf, n);
        ::pclose(gnu);
        ::unsetenv("NAME");
        EXPECT_EQ(out.substr(0, out.find('\t')), "--- " + c.quoted);
        std::filesystem::remove(file);
    }
}

TEST(UnifiedDiff, NoNameAddsALineForPatchOrGitApply)
{
    // a file whose name holds a patch of its own for victim.txt
    const std::string crafted = "notes.txt\n+++ victim.txt\n@@ -1 +1 @@\n-safe\n+pwned\n";
    const std::string names[] = {crafted, "tab\tname.txt", "quote\"back\\slash.txt", "caf\xC3\xA9 \x01.txt"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        testsupport::TempDir made;
        const std::string root = made.Root().string();
        made.Write("old/" + name, "safe\nline\n");
        made.Write("new/" + name, "safe\nLINE\n");
        const std::string old = std::filesystem::current_path().string();
        std::filesystem::current_path(root); // names relative to the folder, as -p0 wants them
        const std::string patch = UnifiedDiffOfFiles("old/" + name, "new/" + name, {}, 3, "CP1252");
        std::filesystem::current_path(old);
        ASSERT_FALSE(patch.empty());
        EXPECT_EQ(std::count(patch.begin(), patch.end(), '\n'), 6) << patch; // two names, a hunk of four
        struct Tool {
            const char* what;
            std::string command, patched; // patched: the file the patch is meant for
        };
        const Tool tools[] = {
            {"patch -p0", "patch -p0 --quiet --force < ../p.diff", "old/" + name},
            {"git apply", "git apply -p1 --unsafe-paths ../p.diff", name},
        };
        for (const Tool& tool : tools) {
            SCOPED_TRACE(tool.what);
            testsupport::TempDir work;
            work.Write("p.diff", patch);
            const std::string target = work.Write("in/" + tool.patched, "safe\nline\n");
            const std::string victim = work.Write("in/victim.txt", "safe\n");
            const std::string cmd = "cd '" + work.Path("in") + "' && " + tool.command + " 2>&1";
            const int status = std::system(cmd.c_str());
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
            EXPECT_EQ(testsupport::ReadFile(victim), "safe\n");
            EXPECT_EQ(testsupport::ReadFile(target), "safe\nLINE\n");
            std::size_t files = 0;
            for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(work.Path("in")))
                files += entry.is_regular_file();
            EXPECT_EQ(files, 2u); // nothing made beside them
        }
    }
}

TEST(UnifiedDiff, ANulIsACharacterLikeAnyOther)
{
    // the result window's texts, read from hand-over files (a UTF-8 mark, CR LF) or files without
    // a mark (the code page): what follows a NUL is compared, and the patch carries it
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string a, b;
        bool differ;
    };
    const Case cases[] = {
        {"a NUL in the middle of a line", "a\r\nb\0x\r\nc\r\n"s, "a\r\nb\0y\r\nc\r\n"s, true},
        {"a NUL at the start", "\0one\r\n"s, "\0two\r\n"s, true},
        {"equal up to a NUL, different lines after it", "same\r\n\0\r\nafter 1\r\n"s, "same\r\n\0\r\nafter 2\r\n"s,
         true},
        {"a NUL at the end of one", "x\r\n"s, "x\0\r\n"s, true},
        {"the same NULs", "a\0b\r\n\0\r\n"s, "a\0b\r\n\0\r\n"s, false},
    };
    for (const Case& c : cases)
        for (const bool marked : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (marked ? ", marked" : ", no mark"));
            testsupport::TempDir dir;
            const std::string mark = marked ? "\xEF\xBB\xBF" : "";
            std::optional<LinedText> a = ReadComparedFile(dir.Write("temp1.txt", mark + c.a), "CP1252");
            std::optional<LinedText> b = ReadComparedFile(dir.Write("temp2.txt", mark + c.b), "CP1252");
            ASSERT_TRUE(a && b);
            TextComparison comparison;
            comparison.SetText(0, std::move(*a));
            comparison.SetText(1, std::move(*b));
            ASSERT_TRUE(comparison.Run());
            const textdiff::TDiffStats s = comparison.Stats();
            EXPECT_EQ(s.adds + s.deletes + s.modifies > 0, c.differ);
            // Save as patch: the texts as the comparison has them
            const RawText first = RawTextOfLines(comparison.Text(0)), second = RawTextOfLines(comparison.Text(1));
            EXPECT_EQ(second.bytes, c.b); // nothing cut
            const std::string patch = MakeUnifiedDiff(comparison.Records(), first, second, false, 3, Label1, Label2);
            EXPECT_EQ(patch.empty(), !c.differ);
            if (c.differ) {
                EXPECT_EQ(Patched(first.bytes, patch), second.bytes) << patch;
            }
        }
}
