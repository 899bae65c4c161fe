// velquist-diff end to end: output forms, exit status, bad input.

#include "support/Scoped.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Result {
    int status;
    std::string out;
};

class Cli : public ::testing::Test {
protected:
    std::string File(const std::string& name, const std::string& bytes) { return temp_.Write(name, bytes); }
    // runs the program with stderr folded into the output
    static Result Run(const std::string& args) { return Shell(std::string(VELQUIST_DIFF) + " " + args + " 2>&1"); }
    // runs a shell command, reading its output whole
    static Result Shell(const std::string& cmd)
    {
        FILE* p = popen(cmd.c_str(), "r");
        Result r{-1, {}};
        std::array<char, 4096> buf{};
        std::size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
            r.out.append(buf.data(), n);
        const int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }
    testsupport::TempDir temp_;
    const std::filesystem::path& dir_ = temp_.Root();
};

} // namespace

TEST_F(Cli, RecordsAndStats)
{
    const auto a = File("a", "a\nb\nc\n"), b = File("b", "a\r\nx\r\nc\r\nd");
    struct Case {
        std::string args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {"--records", 1, "none 0 0\nmodify 1 1\nnone 2 2\nadd 2 3\n"},
        {"--stats", 1, "matches=2 modifies=1 adds=1 deletes=0\n"},
        {"--stats --algorithm=nd", 1, "matches=2 modifies=1 adds=1 deletes=0\n"},
        {"--records --stats -a nd", 1,
         "none 0 0\nmodify 1 1\nnone 2 2\nadd 2 3\nmatches=2 modifies=1 adds=1 deletes=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args + " " + a + " " + b);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(Cli, EnginesPlaceAmbiguousAdditionsDifferently)
{
    const auto a = File("a", "a\n"), b = File("b", "a\na\n");
    EXPECT_EQ(Run("--records " + a + " " + b).out, "none 0 0\nadd 0 1\n");
    EXPECT_EQ(Run("--records --algorithm=nd " + a + " " + b).out, "add -1 0\nnone 0 1\n");
}

TEST_F(Cli, IgnoreOptionsAndExitStatus)
{
    const auto a = File("a", "Hello World\n"), b = File("b", "hello  world\n");
    EXPECT_EQ(Run("--stats " + a + " " + b).status, 1);
    EXPECT_EQ(Run("--stats -i " + a + " " + b).status, 1);
    EXPECT_EQ(Run("--stats -w " + a + " " + b).status, 1);
    const Result both = Run("--stats --ignore-case --ignore-whitespace " + a + " " + b);
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.out, "matches=1 modifies=0 adds=0 deletes=0\n");
}

TEST_F(Cli, CollidingLinesAreNotAMatch)
{
    // equal CRC-32, different text
    const auto a = File("a", "x\n:`AkTX}8\ny\n"), b = File("b", "x\nbiZ-P&fT\ny\n");
    for (const char* alg : {"np", "nd"}) {
        const Result r = Run(std::string("--stats --algorithm=") + alg + " " + a + " " + b);
        EXPECT_EQ(r.status, 1) << alg;
        EXPECT_EQ(r.out, "matches=2 modifies=1 adds=0 deletes=0\n") << alg;
    }
}

TEST_F(Cli, SideBySideListing)
{
    const auto a = File("a", "same\nold\t1\ngone\n"), b = File("b", "same\nnew\t1\n");
    const Result plain = Run("--width=40 " + a + " " + b);
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out, "     1 same               1 same\n"
                         "     2 old     1   |      2 new     1\n"
                         "     3 gone        <\n");
    const Result colored = Run("--color=always --width=40 " + a + " " + b);
    EXPECT_NE(colored.out.find("\x1b[32m     2 \x1b[7mold\x1b[27m     1"), std::string::npos);
    EXPECT_NE(colored.out.find("\x1b[31m     3 gone"), std::string::npos);
    EXPECT_EQ(Run("--color=never --width=40 " + a + " " + b).out, plain.out);
}

TEST_F(Cli, ColouredListingMarksTheChangedCharacters)
{
    const std::string longLine(20000, 'a');
    const auto a = File("a", "cat sat\nHello World\nx = 1\n" + longLine + "\n");
    const auto b = File("b", "cat sit\nhello World!\ny  =  2\n" + longLine + "b\n");
    const Result r = Run("--color=always --width=60 " + a + " " + b);
    EXPECT_EQ(r.status, 1);
    const std::string on = "\x1b[7m", off = "\x1b[27m";
    EXPECT_NE(r.out.find("\x1b[32m     1 cat s" + on + "a" + off + "t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("|      1 cat s" + on + "i" + off + "t\x1b[0m"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("|      2 " + on + "h" + off + "ello World" + on + "!" + off), std::string::npos) << r.out;
    // a line past the limit keeps the row's colour only
    EXPECT_NE(r.out.find("\x1b[32m     4 aaaa"), std::string::npos) << r.out;

    // ignore case and white space as the comparison had them: blanks are never marked
    const Result ignoring = Run("--color=always --width=60 -i -w " + a + " " + b);
    EXPECT_NE(ignoring.out.find("\x1b[32m     2 Hello World" + std::string(10, ' ') + " |"), std::string::npos)
        << ignoring.out;
    EXPECT_NE(ignoring.out.find("|      3 " + on + "y" + off + "  =  " + on + "2" + off), std::string::npos)
        << ignoring.out;
    EXPECT_EQ(Run("--color=never --width=60 " + a + " " + b).out.find('\x1b'), std::string::npos);
}

TEST_F(Cli, Trouble)
{
    const auto a = File("a", "a\n");
    struct Case {
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {a + " " + (dir_ / "missing").string(), "missing: No such file or directory"},
        {a + " " + dir_.string(), "Is a directory"},
        {a, "missing operand"},
        {"--algorithm=xy " + a + " " + a, "'xy' for '--algorithm'"},
        {"--bogus " + a + " " + a, "unrecognized option '--bogus'"},
        {"--color=sometimes " + a + " " + a, "--color"},
        {a + " " + a + " " + a, "extra operand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(r.out.rfind("velquist-diff: ", 0), 0u) << r.out;
    }
    EXPECT_EQ(Run("--help").status, 0);
    EXPECT_NE(Run("--version").out.find("1.3.0"), std::string::npos);
}

TEST_F(Cli, BadInputGivesAResult)
{
    const auto empty = File("empty", "");
    const auto binary = File("bin", std::string("\x00\xFF\xFE\x01\x02\r\r\n\x00", 9));
    const auto longLine = File("long", std::string(10 * 1024 * 1024, 'q'));
    const auto longLine2 = File("long2", std::string(10 * 1024 * 1024, 'q') + "r");
    EXPECT_EQ(Run("--stats " + empty + " " + empty).out, "matches=0 modifies=0 adds=0 deletes=0\n");
    EXPECT_EQ(Run("--stats " + binary + " " + binary).status, 0);
    EXPECT_EQ(Run("--stats " + empty + " " + binary).status, 1);
    EXPECT_EQ(Run("--stats " + longLine + " " + longLine2).out, "matches=0 modifies=1 adds=0 deletes=0\n");
    EXPECT_EQ(Run("--width=30 " + longLine + " " + longLine2).status, 1);
}

TEST_F(Cli, PipesAndStandardInputAreReadWhole)
{
    // Windows-1252 text through pipes; the long one has its only non-UTF-8 byte at the end
    const auto a = File("a", "caf\xE9\n"), b = File("b", "caf\xE8\n");
    std::string lines;
    for (int i = 0; i < 300000; ++i)
        lines += "line " + std::to_string(i) + "\n";
    const auto big = File("big", lines + "caf\xE9\n");
    const std::string diff = VELQUIST_DIFF;
    struct Case {
        std::string command;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {diff + " --stats <(cat " + a + ") <(cat " + b + ")", 1, "matches=0 modifies=1 adds=0 deletes=0\n"},
        {diff + " --records <(cat " + a + ") <(cat " + a + ")", 0, "none 0 0\n"},
        {"cat " + a + " | " + diff + " --stats - " + b, 1, "matches=0 modifies=1 adds=0 deletes=0\n"},
        {"cat " + b + " | " + diff + " --stats " + b + " -", 0, "matches=1 modifies=0 adds=0 deletes=0\n"},
        {"cat " + a + " | " + diff + " --stats - -", 0, "matches=1 modifies=0 adds=0 deletes=0\n"},
        {diff + " --stats <(cat " + big + ") " + big, 0, "matches=300001 modifies=0 adds=0 deletes=0\n"},
        {"mkfifo " + (dir_ / "fifo").string() + " && (cat " + a + " > " + (dir_ / "fifo").string() + " &) && " + diff +
             " --stats " + (dir_ / "fifo").string() + " " + a,
         0, "matches=1 modifies=0 adds=0 deletes=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.substr(0, 200));
        const Result r = Shell("bash -c '" + c.command + "' 2>&1");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(Cli, NoBoundlessInput)
{
    // a sparse file beyond what the engines can take is refused before it is read
    const auto huge = File("huge", "");
    std::filesystem::resize_file(huge, 4400000000u);
    const auto a = File("a", "a\n");
    const Result r = Run(huge + " " + a);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(huge + ": too large"), std::string::npos) << r.out;
}

TEST_F(Cli, DevicesAreRefusedWithoutReading)
{
    // /dev/zero used to be read up to the 4 GiB limit (92 s, 8 GB) before "too large"
    const auto a = File("a", "a\n");
    for (const std::string device : {"/dev/zero", "/dev/urandom"})
        for (const std::string& command : {device + " " + a, "- " + a + " < " + device}) {
            SCOPED_TRACE(command);
            const Result r = Run(command);
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.out.find("a device, not a file or a pipe"), std::string::npos) << r.out;
        }
    // the empty text, as git hands it over for a new file
    EXPECT_EQ(Run("--stats /dev/null " + a).out, "matches=0 modifies=0 adds=1 deletes=0\n");
}

TEST_F(Cli, AFileNameThatIsNotUtf8IsOpened)
{
    const auto named = File("caf\xE9.txt", "same\n"), other = File("b.txt", "same\n");
    auto quoted = [](std::string name) { return name.insert(0, 1, '\'').append(1, '\''); };
    const Result r = Run("--stats " + quoted(named) + " " + other);
    EXPECT_EQ(r.status, 0) << r.out;
    const Result missing = Run(quoted((dir_ / "gon\xE9.txt").string()) + " " + other);
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("gon\xE9.txt: No such file or directory"), std::string::npos) << missing.out;
}

TEST_F(Cli, AnAnswerThatCannotBeWrittenIsTrouble)
{
    // --help to a full disk used to end with 0, saying nothing
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const Result r = Shell(std::string(VELQUIST_DIFF) + " " + option + " 2>&1 >/dev/full");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "velquist-diff: write error: No space left on device\n");
    }
}

TEST_F(Cli, NothingInTheListingActsOnTheTerminal)
{
    // C1 controls (CSI among them), bidirectional overrides and isolates, and Windows-1252
    // bytes that the code page leaves undefined (they become C1 controls)
    const auto a = File("a", "x\xC2\x9B"
                             "31m \xE2\x80\xAE"
                             "evil \xE2\x81\xA6"
                             "i\xE2\x81\xA9 \xC2\x85"
                             "end\n");
    const auto b = File("b", "y\x81 \x8D\x8F\x90\x9D \x1B[31m\n");
    const Result r = Run("--width=80 " + a + " " + b);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "     1 x?31m ?evil ?i? ?end            |      1 y? ???? ?[31m\n");
}

TEST_F(Cli, EveryEncodingGivesTheListingOfItsText)
{
    // the same text in UTF-8 (compared as bytes), with a UTF-8 mark, in UTF-16 and in
    // Windows-1252 (both decoded): the same records and listing against any other of them
    const std::string utf8 = "caf\xC3\xA9\r\nsame\nna\xC3\xAFve\rold";
    const std::string other = "Caf\xC3\xA9\nsame\nna\xC3\xAFve\nnew\n";
    auto utf16 = [](const std::u16string& text) {
        std::string out("\xFF\xFE", 2);
        for (const char16_t c : text) {
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>(c >> 8));
        }
        return out;
    };
    const std::string files[] = {
        File("utf8", utf8),
        File("marked", "\xEF\xBB\xBF" + utf8),
        File("utf16", utf16(u"caf\u00E9\r\nsame\nna\u00EFve\rold")),
        File("cp1252", "caf\xE9\r\nsame\nna\xEFve\rold"),
    };
    const std::string b = File("other", other);
    for (const std::string args : {"--records", "--width=60 --color=always", "-w --records", "-i --stats"}) {
        SCOPED_TRACE(args);
        const Result first = Run(args + " " + files[2] + " " + b), firstReversed = Run(args + " " + b + " " + files[2]);
        for (const std::string& f : files) {
            SCOPED_TRACE(f);
            const Result r = Run(args + " " + f + " " + b);
            EXPECT_EQ(r.status, first.status);
            EXPECT_EQ(r.out, first.out);
            EXPECT_EQ(Run(args + " " + b + " " + f).out, firstReversed.out);
        }
    }
    const Result listing = Run("--width=60 --color=always " + files[0] + " " + b);
    EXPECT_EQ(listing.status, 1);
    EXPECT_NE(listing.out.find("\x1b[32m     1 \x1b[7mc\x1b[27maf\xC3\xA9"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("     3 na\xC3\xAFve"), std::string::npos) << listing.out;
    EXPECT_EQ(Run("--stats -i " + files[0] + " " + b).out, "matches=3 modifies=1 adds=0 deletes=0\n");
}

TEST_F(Cli, UnifiedDiffOptionsAndExitStatus)
{
    const auto a = File("a", "a\nb\nc\nd\ne\nf\n"), b = File("b", "a\nb\nc\nD\ne\nf\n");
    struct Case {
        std::string args;
        std::string hunk; // the first hunk line
    };
    const Case cases[] = {
        {"-u", "@@ -1,6 +1,6 @@"},          {"-U 0", "@@ -4 +4 @@"},
        {"-U1", "@@ -3,3 +3,3 @@"},         {"--unified", "@@ -1,6 +1,6 @@"},
        {"--unified=2", "@@ -2,5 +2,5 @@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args + " " + a + " " + b);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out.rfind("--- " + a + "\t", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("\n" + c.hunk + "\n"), std::string::npos) << r.out;
    }
    // the same files: nothing, and 0
    const Result same = Run("-u " + a + " " + a);
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");
    // the standard input, read once for both sides
    EXPECT_EQ(Shell("printf 'x\\n' | " + std::string(VELQUIST_DIFF) + " -u - -").status, 0);
    const Result piped = Shell("printf 'a\\nb\\nc\\nD\\ne\\nf\\n' | " + std::string(VELQUIST_DIFF) + " -u " + a + " -");
    EXPECT_EQ(piped.status, 1);
    EXPECT_NE(piped.out.find("\n+++ -\t"), std::string::npos) << piped.out;
    EXPECT_NE(piped.out.find("\n-d\n+D\n"), std::string::npos) << piped.out;
    // a UTF-8 mark before bytes that are not UTF-8: compared as bytes, as GNU diff does
    const std::string bom = "\xEF\xBB\xBF";
    const auto marked1 = File("marked1", bom + "caf\xE9\nx\n"), marked2 = File("marked2", bom + "caf\xE9\ny\n");
    const Result marked = Run("-u " + marked1 + " " + marked2);
    EXPECT_EQ(marked.status, 1) << marked.out;
    EXPECT_NE(marked.out.find("\n@@ -1,2 +1,2 @@\n " + bom + "caf\xE9\n-x\n+y\n"), std::string::npos) << marked.out;
    EXPECT_EQ(Run("-u " + marked1 + " " + marked1).status, 0);
    // line ends that differ make a patch even where the lines match
    const Result ends = Run("-u " + a + " " + File("crlf", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n"));
    EXPECT_EQ(ends.status, 1);
    EXPECT_NE(ends.out.find("\n+a\r\n"), std::string::npos);
}

TEST_F(Cli, HtmlReportAndConflictingOutputs)
{
    const auto a = File("a", "x<y\n"), b = File("b", "x<z\n");
    const Result r = Run("--html " + a + " " + b);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(r.out.find("Modifies: 1<"), std::string::npos);
    EXPECT_EQ(Run("--html " + a + " " + a).status, 0);
    for (const char* args : {"-u --html", "-u --stats", "--html --records", "-U x", "-U -1", "--unified=3x"}) {
        SCOPED_TRACE(args);
        const Result bad = Run(std::string(args) + " " + a + " " + b);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.out.rfind("velquist-diff: ", 0), 0u) << bad.out;
    }
}

TEST_F(Cli, MovedBlocksInTheListingAndTheRecords)
{
    const std::string f = "int Area(const Shape& s)\n{\n    return s.width * s.height;\n}\n";
    const std::string m = "int main()\n{\n    return Run();\n}\n";
    const auto a = File("a", f + "\n" + m), b = File("b", m + "\n" + f);
    // the records as always unless asked: then where each moved line went and came from
    const Result plain = Run("--records " + a + " " + b);
    EXPECT_EQ(plain.out, "modify 0 0\nnone 1 1\nmodify 2 2\nnone 3 3\nnone 4 4\nmodify 5 5\nnone 6 6\nmodify 7 7\n"
                         "none 8 8\n");
    EXPECT_EQ(Run("--records --moves " + a + " " + b).out,
              "modify 0 0 5 -1\nnone 1 1 -1 -1\nmodify 2 2 7 -1\nnone 3 3 -1 -1\nnone 4 4 -1 -1\n"
              "modify 5 5 -1 0\nnone 6 6 -1 -1\nmodify 7 7 -1 2\nnone 8 8 -1 -1\n");
    EXPECT_EQ(Run("--records --moves --no-moves " + a + " " + b).out, plain.out);
    // coloured: bold magenta where the line was, bold cyan where it went, no marks inside it
    const Result colored = Run("--color=always --width=80 " + a + " " + b);
    EXPECT_NE(colored.out.find("\x1b[1;35m     1 int Area(const Shape& s)"), std::string::npos) << colored.out;
    EXPECT_NE(colored.out.find("\x1b[0m\x1b[1;36m|      6 int Area(const Shape& s)\x1b[0m"), std::string::npos);
    EXPECT_EQ(colored.out.find("\x1b[1;36m|      1"), std::string::npos);
    const Result off = Run("--color=always --no-moves --width=80 " + a + " " + b);
    EXPECT_EQ(off.out.find("\x1b[1;3"), std::string::npos);
    EXPECT_NE(off.out.find("\x1b[32m     1 int "), std::string::npos);
    EXPECT_EQ(Run("--color=never --width=80 " + a + " " + b).out.find('\x1b'), std::string::npos);
}

TEST_F(Cli, Lists)
{
    const auto a = File("a", "pear\napple\nfig\napple\n"), b = File("b", "APPLE\nplum\npear\n");
    const Result r = Run("--lists " + a + " " + b);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "< 2 apple\n< 1 fig\n> 1 APPLE\n> 1 plum\n= 1 pear\n");
    EXPECT_EQ(Run("--lists -i " + a + " " + b).out, "< 1 apple\n< 1 fig\n> 1 plum\n= 1 pear\n= 1 apple\n");
    const auto c = File("c", "fig\napple\npear\napple\n");
    const Result same = Run("--lists " + a + " " + c);
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "= 1 pear\n= 2 apple\n= 1 fig\n");
    EXPECT_EQ(Run("--lists --records " + a + " " + b).status, 2);
}

// The libraries a run loads, as the dynamic loader reports them (its report goes to stderr).
static std::string LoadedLibraries(const std::string& args)
{
    FILE* p = popen(("LD_DEBUG=libs " + std::string(VELQUIST_DIFF) + " " + args + " 2>&1 >/dev/null").c_str(), "r");
    std::string report;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        report.append(buf.data(), n);
    pclose(p);
    return report;
}

TEST_F(Cli, AnOrdinaryComparisonLoadsNeitherQtNorIcu)
{
    const auto a = File("a.txt", "one\ntwo\nthree\nfour and more\n"),
               b = File("b.txt", "one\nTWO\nthree\nfour or more\n");
    for (const char* options : {"", "--records --moves", "--stats -i -w", "-u", "--html", "--lists", "--color=always",
                                "-a nd -b -B -I o --substitute=/o/0/"}) {
        const std::string report = LoadedLibraries(std::string(options) + " " + a + " " + b);
        EXPECT_NE(report.find("calling init"), std::string::npos) << options << ": no report from the loader";
        EXPECT_EQ(report.find("libQt6Core"), std::string::npos) << options;
        EXPECT_EQ(report.find("libicuuc"), std::string::npos) << options;
        EXPECT_EQ(report.find("velquist-qt"), std::string::npos) << options;
    }
}

TEST_F(Cli, UnicodeAndQtAreLoadedWhenTheTextNeedsThem)
{
    // letter case beyond ASCII: ICU's case mapping, É and é the same
    const auto a = File("a.txt", "\xC3\x89\x63ole\nx\n"), b = File("b.txt", "\xC3\xA9\x63OLE\ny\n");
    EXPECT_EQ(Run("--stats -i " + a + " " + b).out, "matches=1 modifies=1 adds=0 deletes=0\n");
    const std::string icu = LoadedLibraries("--stats -i " + a + " " + b);
    EXPECT_NE(icu.find("libicuuc"), std::string::npos);
    EXPECT_EQ(icu.find("libQt6Core"), std::string::npos);
    // a combining mark added: the whole character marked, as Qt's boundaries cut it
    const auto c = File("c.txt", "ae\n"), d = File("d.txt", "ae\xCC\x81\n");
    const Result r = Run("--color=always " + c + " " + d);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("a\x1b[7me\xCC\x81\x1b[27m"), std::string::npos) << r.out;
    EXPECT_NE(LoadedLibraries("--color=always " + c + " " + d).find("libQt6Core"), std::string::npos);
}

TEST_F(Cli, AWordDocumentIsReadThroughTheConverter)
{
    // a converter that writes "converted NAME" as the document's text
    const std::string bin =
        File("bin/soffice", "#!/bin/sh\n"
                            "while [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=$2; last=$1; shift; done\n"
                            "name=$(basename \"$last\")\n"
                            "printf 'converted %s\\n' \"$name\" > \"$out/${name%.*}.txt\"\n");
    std::filesystem::permissions(bin, std::filesystem::perms::owner_all);
    const auto doc = File("report.docx", "PK not really a document"), txt = File("b.txt", "converted report.docx\n");
    const std::string path = "PATH=" + (dir_ / "bin").string() + ":$PATH ";
    const Result r = Shell(path + VELQUIST_DIFF + " --stats " + doc + " " + txt + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "matches=1 modifies=0 adds=0 deletes=0\n");
    // without the converter it is a text file like any other
    const Result plain = Shell("PATH=/nonexistent " + std::string(VELQUIST_DIFF) + " --stats " + doc + " " + txt);
    EXPECT_EQ(plain.out, "matches=0 modifies=1 adds=0 deletes=0\n");
}
