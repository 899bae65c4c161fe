// velquist-diff's comparison options against GNU diff's: white space (-w, -b, -Z, -E), case
// (-i), blank lines (-B), line filters (-I), --strip-trailing-cr; and the options of its own:
// substitution filters, --compare-line-ends, broken patterns.

#include "support/Scoped.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

struct Result {
    int status;
    std::string out;
};

Result Shell(const std::string& cmd)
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

Result Diff(const std::string& args)
{
    return Shell(std::string(VELQUIST_DIFF) + " " + args + " 2>&1");
}

// the '-' and '+' lines of a unified diff (not its two header lines nor "\ No newline")
std::size_t ChangedLines(const std::string& patch)
{
    std::size_t n = 0, line = 0;
    for (std::size_t from = 0; from < patch.size(); ++line) {
        std::size_t end = patch.find('\n', from);
        if (end == std::string::npos)
            end = patch.size();
        if (line >= 2 && (patch[from] == '-' || patch[from] == '+'))
            ++n;
        from = end + 1;
    }
    return n;
}

// A pair of 300-line texts of the kinds the options are made for: indented code lines whose
// white space changes, blank lines added and removed, comment lines, timestamps, real edits.
std::array<std::string, 2> GeneratedPair(unsigned seed)
{
    std::mt19937 rng(seed);
    std::array<std::string, 2> t;
    auto pick = [&rng](unsigned n) { return static_cast<unsigned>(rng() % n); };
    for (int i = 0; i < 300; ++i) {
        const std::string word = "item" + std::to_string(pick(40));
        std::string line;
        switch (pick(6)) {
        case 0:
            line = "";
            break;
        case 1:
            line = "# note " + std::to_string(pick(5));
            break;
        case 2:
            line = std::to_string(10 + pick(10)) + ":0" + std::to_string(pick(10)) + " log " + word;
            break;
        default:
            line = std::string(pick(3) * 4, ' ') + "call(" + word + ", " + std::to_string(pick(4)) + ");";
            break;
        }
        std::string other = line;
        switch (pick(12)) {
        case 0:
            other = "\t" + line; // indented differently
            break;
        case 1:
            other = line + "  "; // white space at the end
            break;
        case 2: {
            const std::size_t sp = line.find(' ');
            if (sp != std::string::npos)
                other = line.substr(0, sp) + "   " + line.substr(sp + 1); // more white space inside
            break;
        }
        case 3:
            other = "changed " + line; // a real edit
            break;
        case 4:
            t[0] += "\n"; // a blank line only in the first
            break;
        case 5:
            t[1] += "\n"; // a blank line only in the second
            break;
        case 6:
            for (char& c : other)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            break;
        case 7:
            other = "# note " + std::to_string(pick(5)); // a comment instead
            break;
        default:
            break;
        }
        t[0] += line + "\n";
        t[1] += other + "\n";
    }
    return t;
}

} // namespace

// Under each GNU option (alone and in a few combinations) on a table of pairs: the same exit
// status as diff -u, both patches apply with patch to the first file (and give the second
// exactly where nothing is ignored), and with the difference algorithm as many changed lines as
// diff --minimal. (-E with -Z is not among them: GNU diff 3.8 then leaves tabs unexpanded; see
// TabsExpandedAndTrailingSpaceIgnored.)
TEST(CliOptions, UnifiedDiffsAgreeWithGnuDiff)
{
    if (Shell("command -v diff && command -v patch").status != 0)
        GTEST_SKIP() << "diff or patch not installed";
    testsupport::TempDir temp;
    struct Pair {
        const char* name;
        std::string first, second;
    };
    std::vector<Pair> pairs = {
        {"code", "int main()\n{\n    int x = 1;  \n\treturn x;\n}\n",
         "int main()\n{\n  int  x = 1;\n        return x;\n}\n\n"},
        {"blank lines and comments", "# header v1\nline1\n\nline2\nline3\n# end\n",
         "# header v2\nline1\nline2\n\n\nline3 changed\n# end\n"},
        {"case", "Hello World\nfoo\nBAR\n", "hello world\nfoo\nbar\nbaz\n"},
        {"line ends", "one\r\ntwo\r\nthree\r\n", "one\ntwo\nTHREE\n"},
        {"final line end", "a\nb\nc", "a\nb\nc\n"},
        {"tabs", "a\tb\nxx\tyy\nzz\n", "a       b\nxx      yy\nzz \n"},
        {"timestamps", "12:00:01 start\n12:00:02 step\nend\n", "13:10:11 start\n13:10:12 step\nend2\n"},
        {"blank change near a real one", "1\n2\n\n3\n4\n5\n6\nX\n7\n8\n9\n\n10\n",
         "1\n2\n3\n4\n5\n6\nY\n7\n8\n9\n10\n"},
    };
    for (unsigned seed = 1; seed <= 4; ++seed) {
        auto [a, b] = GeneratedPair(seed);
        pairs.push_back({"generated", a, b});
    }
    const char* const optionSets[] = {
        "",
        "-i",
        "-w",
        "-b",
        "-Z",
        "-E",
        "-B",
        "-I '^#'",
        "-I '[0-9][0-9]:[0-9][0-9]'",
        "-I '^#' -I 'log'",
        "--strip-trailing-cr",
        "-b -B",
        "-Z -B",
        "-w -B -I '^#'",
        "-i -b",
        "-U1 -B",
        "-U0 -B -I '^#'",
    };
    int n = 0;
    for (const Pair& pair : pairs) {
        const std::string tag = std::to_string(n++);
        const std::string a = temp.Write("a" + tag, pair.first), b = temp.Write("b" + tag, pair.second);
        const std::string stripped = temp.Write("s" + tag, [&] {
            std::string s = pair.first; // the first file without the CR of its CR LF: what GNU's patch fits
            for (std::size_t i; (i = s.find("\r\n")) != std::string::npos;)
                s.erase(i, 1);
            return s;
        }());
        for (const char* options : optionSets) {
            const std::string o = options;
            SCOPED_TRACE(std::string(pair.name) + " (" + tag + "): " + o);
            const std::string unified = o.find("-U") == std::string::npos ? " -u " : " ";
            const Result ours = Diff(o + unified + a + " " + b);
            const Result gnu = Shell("diff " + o + unified + a + " " + b);
            ASSERT_LE(ours.status, 1) << ours.out;
            EXPECT_EQ(ours.status, gnu.status) << "ours:\n" << ours.out << "GNU diff:\n" << gnu.out;
            auto applies = [&](const std::string& patch, const std::string& to, const std::string& name) {
                if (patch.empty())
                    return std::string();
                const std::string p = temp.Write("patch", patch), out = (temp.Root() / name).string();
                const Result r = Shell("patch -s -o " + out + " " + to + " < " + p + " 2>&1");
                EXPECT_EQ(r.status, 0) << r.out << patch;
                return out;
            };
            const std::string result = applies(ours.out, a, "ours");
            // GNU's patch of stripped lines fits the file only without its CRs
            applies(gnu.out, o.find("strip") != std::string::npos ? stripped : a, "gnu");
            if (o.empty()) {
                const Result same = Shell("cmp " + result + " " + b);
                EXPECT_EQ(same.status, 0) << "the patch does not give the second file";
            }
            // Which blocks are all blank (or all filtered) depends on where an alignment puts
            // its changes: there are several with the fewest changes, and GNU diff moves blocks
            // to other places as good. So with -B and -I only the hand-made pairs, whose
            // alignment is unambiguous, are counted.
            if (pair.name == std::string("generated") &&
                (o.find("-B") != std::string::npos || o.find("-I") != std::string::npos))
                continue;
            const Result oursNd = Diff("-a nd " + o + unified + a + " " + b);
            const Result gnuMinimal = Shell("diff --minimal " + o + unified + a + " " + b);
            EXPECT_EQ(ChangedLines(oursNd.out), ChangedLines(gnuMinimal.out)) << "ours:\n"
                                                                              << oursNd.out << "GNU diff:\n"
                                                                              << gnuMinimal.out;
        }
    }
}

// -E and -Z together: tabs expanded and white space at the end ignored, both.
TEST(CliOptions, TabsExpandedAndTrailingSpaceIgnored)
{
    testsupport::TempDir temp;
    const std::string a = temp.Write("a", "a\tb\nxx\tyy\nzz\n"), b = temp.Write("b", "a       b  \nxx      yy\nzz \n");
    EXPECT_EQ(Diff("--stats -E -Z " + a + " " + b).out, "matches=3 modifies=0 adds=0 deletes=0\n");
    EXPECT_EQ(Diff("--records -E " + a + " " + b).out, "modify 0 0\nnone 1 1\nmodify 2 2\n");
    EXPECT_EQ(Diff("--records -Z " + a + " " + b).out, "modify 0 0\nmodify 1 1\nnone 2 2\n");
}

// The options of velquist-diff's own, in every output: substitutions, line ends, ignored
// changes marked in the records and counted apart in the stats, broken patterns refused.
TEST(CliOptions, OwnOptionsInEveryOutput)
{
    testsupport::TempDir temp;
    const std::string a = temp.Write("a", "id 17 start\r\n# v1\nsame\n\nend"),
                      b = temp.Write("b", "id 42 start\n# v2\nsame\nend\n");
    const std::string files = " " + a + " " + b;
    struct Case {
        std::string args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {"--stats", 1, "matches=2 modifies=2 adds=0 deletes=1\n"},
        {"--stats --substitute='/[0-9]+/N/'", 1, "matches=4 modifies=0 adds=0 deletes=1\n"},
        {"--stats --substitute='|[0-9]+|N|' --substitute=/v./V/", 1, "matches=4 modifies=0 adds=0 deletes=1\n"},
        {"--stats --substitute='/\\//x/'", 1, "matches=2 modifies=2 adds=0 deletes=1\n"}, // \/ is a '/'
        {"--stats -B -I '^#' --substitute=/[0-9]+//", 0, "matches=4 modifies=0 adds=0 deletes=0 ignored=1\n"},
        // a block is ignored only when all its lines are: the first holds a line no filter matches
        {"--records -B -I '^#'", 1, "modify 0 0\nmodify 1 1\nnone 2 2\ndelete 3 2 ignored\nnone 4 3\n"},
        {"--stats -I '^#' -I 'start'", 1, "matches=2 modifies=0 adds=0 deletes=1 ignored=2\n"},
        {"--stats --compare-line-ends --substitute=/[0-9]+/N/", 1, "matches=2 modifies=2 adds=0 deletes=1\n"},
        {"--stats --compare-line-ends --strip-trailing-cr --substitute=/[0-9]+/N/", 1,
         "matches=3 modifies=1 adds=0 deletes=1\n"},
        {"-u -Z -B -I '^#' --substitute=/[0-9]+//", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Diff(c.args + files);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(r.out, c.out);
    }
    // the HTML report: ignored rows in their own style, the counters without them
    const Result html = Diff("--html -B" + files);
    EXPECT_EQ(html.status, 1);
    EXPECT_NE(html.out.find("<tr class=\"k2 ig\">"), std::string::npos);
    EXPECT_NE(html.out.find("Ignored: 1</li>"), std::string::npos);
    EXPECT_NE(html.out.find("Deletes: 0</li>"), std::string::npos);
    EXPECT_NE(html.out.find("Modifies: 2</li>"), std::string::npos);
    EXPECT_EQ(Diff("--html" + files).out.find(" ig"), std::string::npos); // nothing ignored, nothing new
    // the listing draws ignored rows faint, without their kind's colour
    const Result listing = Diff("--color=always -B -I '^#'" + files);
    EXPECT_NE(listing.out.find("\x1b[2m     4 "), std::string::npos) << listing.out;
}

TEST(CliOptions, BrokenPatternsAreTrouble)
{
    testsupport::TempDir temp;
    const std::string files = " " + temp.Write("a", "a\n") + " " + temp.Write("b", "b\n");
    struct Case {
        std::string args, message;
    };
    const Case cases[] = {
        {"-I 'ok' -I 'a(b'", "velquist-diff: invalid regular expression 'a(b' at character 4: missing )\n"},
        {"-u --substitute='/x)/y/'", "velquist-diff: invalid regular expression 'x)' at character 2: unexpected )\n"},
        {"--html --substitute='/(x)/\\2/'",
         "velquist-diff: invalid replacement '\\2' at character 1: Rewrite schema requests 2 matches, but the "
         "regexp only has 1 parenthesized subexpressions.\n"},
        {"--substitute=abc", "velquist-diff: invalid argument 'abc' for '--substitute': it must begin with a "
                             "separator such as '/' (use /RE/TEXT/)\n"},
        {"--substitute=/a/b", "velquist-diff: invalid argument '/a/b' for '--substitute': the separator must end "
                              "the pattern and the replacement (use /RE/TEXT/)\n"},
        {"--substitute=/a/b/c", "velquist-diff: invalid argument '/a/b/c' for '--substitute': text after the last "
                                "separator (use /RE/TEXT/)\n"},
        {"--substitute=//b/", "velquist-diff: invalid argument '//b/' for '--substitute': the pattern is empty "
                              "(use /RE/TEXT/)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Diff(c.args + files);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, c.message);
    }
}
