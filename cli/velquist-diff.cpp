// velquist-diff: compares two text files line by line with Velquist's engines.

#include "core/app/BuildSettings.h"
#include "core/compare/HtmlReport.h"
#include "core/compare/LineChanges.h"
#include "core/compare/LineFilters.h"
#include "core/compare/ListComparison.h"
#include "core/compare/MovedBlocks.h"
#include "core/compare/TextComparison.h"
#include "core/compare/UnifiedDiff.h"
#include "core/files/DocumentImport.h"
#include "core/files/Readers.h"
#include "platform/CodePage.h"
#include "platform/Locale.h"
#include "textdiff/HashUnit.h"

#include <getopt.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* Program = "velquist-diff";

enum class Output { SideBySide, Records, Stats, RecordsAndStats };

struct Options {
    core::CompareOptions compare; // the algorithm, what is ignored, the filters
    bool records = false;
    bool stats = false;
    int color = -1;   // -1 auto, 0 never, 1 always
    int width = 0;    // 0: the terminal's, else 130
    int unified = -1; // lines of context of a unified diff; -1: none
    bool html = false;
    int moves = -1; // moved blocks: -1 in the coloured listing only, 0 never, 1 asked for (and in --records)
    bool lists = false;
    std::string file1, file2;
};

void printHelp()
{
    std::printf("Usage: %s [OPTION]... FILE1 FILE2\n"
                "Compare FILE1 and FILE2 line by line and show them side by side.\n"
                "A FILE of '-' is the standard input; pipes work too.\n"
                "\n"
                "  -a, --algorithm=NAME     np: the sequence comparison algorithm (default, fast);\n"
                "                           nd: the difference algorithm (always the most matches)\n"
                "  -i, --ignore-case        compare lines without regard to letter case\n"
                "  -w, --ignore-whitespace, --ignore-all-space\n"
                "                           ignore all white space inside lines\n"
                "  -b, --ignore-space-change\n"
                "                           ignore changes in the amount of white space\n"
                "  -Z, --ignore-trailing-space\n"
                "                           ignore white space at line end\n"
                "  -E, --ignore-tab-expansion\n"
                "                           ignore changes due to tab expansion (tab stops every 8 columns)\n"
                "  -B, --ignore-blank-lines ignore changes whose lines are all blank\n"
                "  -I, --ignore-matching-lines=RE\n"
                "                           ignore changes whose lines all match RE (repeatable: any of them)\n"
                "      --substitute=/RE/TEXT/\n"
                "                           replace every match of RE by TEXT in each line before comparing\n"
                "                           (repeatable, applied in order; any character not a letter, digit\n"
                "                           or backslash may stand for '/'; \\/ is a '/' in RE or TEXT; in\n"
                "                           TEXT \\1 to \\9 are RE's groups, \\0 the match, \\\\ a backslash)\n"
                "      --strip-trailing-cr  a CR before a line feed is not part of the line end\n"
                "      --compare-line-ends  lines that differ only in their line end (LF, CR LF, CR,\n"
                "                           none at the end) are modified lines\n"
                "      --records            print one line per record: KIND INDEX1 INDEX2\n"
                "      --stats              print one line: matches=M modifies=X adds=A deletes=D\n"
                "      --color[=WHEN]       colour the listing: auto (default), always, never\n"
                "  -u, -U NUM, --unified[=NUM]\n"
                "                           print a unified diff with NUM (default 3) lines of context,\n"
                "                           the lines as the files' own bytes (for patch)\n"
                "      --html               print a report as one self-contained HTML page\n"
                "      --moves              detect moved blocks (as the coloured listing does by default) and\n"
                "                           with --records print two more fields: MOVEDTO MOVEDFROM\n"
                "      --no-moves           do not detect moved blocks\n"
                "      --lists              compare the files as lists in any order: print the lines only in\n"
                "                           FILE1 ('<'), only in FILE2 ('>') and in both ('='), each with its count\n"
                "  -W, --width=NUM          width of the side-by-side listing (default: the terminal's, or 130)\n"
                "      --help               show this help and exit\n"
                "      --version            show the version and exit\n"
                "\n"
                "Files are read as UTF-8, or UTF-16 when they start with a byte-order mark; a file that\n"
                "is not valid UTF-8 is read in the Windows code page of the user's locale (Windows-1252\n"
                "for Western languages). Word documents (.doc, .docx) are read through LibreOffice when\n"
                "it is installed. Lines end at CR LF, CR or LF.\n"
                "In the listing, '|' marks a modified line, '<' a deleted one and '>' an added one;\n"
                "with colour, the changed characters inside a modified line are shown in reverse video,\n"
                "a moved line in bold magenta where it was and bold cyan where it went.\n"
                "RE is a regular expression in RE2's syntax (as Perl's, without back-references), matched\n"
                "anywhere in a line (^ and $ for its ends); ignored changes are shown but not counted\n"
                "(--stats adds ignored=N, --records marks their records).\n"
                "Exit status is 0 if the inputs are the same, 1 if different, 2 if trouble.\n",
                Program);
}

[[noreturn]] void trouble(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", Program, message.c_str());
    std::exit(2);
}

// Ends after --help or --version: 0, or 2 when the answer could not be written whole.
[[noreturn]] void answered()
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        trouble(std::string("write error") + (errno ? std::string(": ") + std::strerror(errno) : std::string()));
    std::exit(0);
}

// "/RE/TEXT/": the first character is the separator (not a letter, a digit, a backslash or
// white space); a backslash before it makes it part of RE or TEXT; it must also end the argument.
core::SubstitutionFilter parseSubstitution(const char* arg)
{
    const std::string a(arg);
    auto bad = [&a](const char* why) {
        trouble("invalid argument '" + a + "' for '--substitute': " + why + " (use /RE/TEXT/)");
    };
    if (a.empty() || std::isalnum(static_cast<unsigned char>(a[0])) || a[0] == '\\' ||
        std::isspace(static_cast<unsigned char>(a[0])))
        bad("it must begin with a separator such as '/'");
    const char sep = a[0];
    std::string parts[2];
    std::size_t part = 0, i = 1;
    for (; i < a.size() && part < 2; ++i) {
        if (a[i] == '\\' && i + 1 < a.size() && a[i + 1] == sep) {
            parts[part] += sep;
            ++i;
        } else if (a[i] == sep) {
            ++part;
        } else {
            parts[part] += a[i];
        }
    }
    if (part < 2)
        bad("the separator must end the pattern and the replacement");
    if (i != a.size())
        bad("text after the last separator");
    if (parts[0].empty())
        bad("the pattern is empty");
    return {parts[0], parts[1], true};
}

Options parseArguments(int argc, char** argv)
{
    enum {
        OptRecords = 256,
        OptStats,
        OptColor,
        OptHelp,
        OptVersion,
        OptUnified,
        OptHtml,
        OptSubstitute,
        OptStripCr,
        OptLineEnds,
        OptMoves,
        OptNoMoves,
        OptLists
    };
    static const option longOptions[] = {
        {"algorithm", required_argument, nullptr, 'a'},
        {"ignore-case", no_argument, nullptr, 'i'},
        {"ignore-whitespace", no_argument, nullptr, 'w'},
        {"ignore-all-space", no_argument, nullptr, 'w'},
        {"ignore-space-change", no_argument, nullptr, 'b'},
        {"ignore-trailing-space", no_argument, nullptr, 'Z'},
        {"ignore-tab-expansion", no_argument, nullptr, 'E'},
        {"ignore-blank-lines", no_argument, nullptr, 'B'},
        {"ignore-matching-lines", required_argument, nullptr, 'I'},
        {"substitute", required_argument, nullptr, OptSubstitute},
        {"strip-trailing-cr", no_argument, nullptr, OptStripCr},
        {"compare-line-ends", no_argument, nullptr, OptLineEnds},
        {"records", no_argument, nullptr, OptRecords},
        {"stats", no_argument, nullptr, OptStats},
        {"color", optional_argument, nullptr, OptColor},
        {"colour", optional_argument, nullptr, OptColor},
        {"width", required_argument, nullptr, 'W'},
        {"unified", optional_argument, nullptr, OptUnified},
        {"html", no_argument, nullptr, OptHtml},
        {"moves", no_argument, nullptr, OptMoves},
        {"no-moves", no_argument, nullptr, OptNoMoves},
        {"lists", no_argument, nullptr, OptLists},
        {"help", no_argument, nullptr, OptHelp},
        {"version", no_argument, nullptr, OptVersion},
        {nullptr, 0, nullptr, 0},
    };
    Options o;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":a:iwbZEBI:W:uU:", longOptions, nullptr)) != -1) {
        switch (c) {
        case 'a':
            if (std::strcmp(optarg, "np") == 0)
                o.compare.algorithm = textdiff::algNP;
            else if (std::strcmp(optarg, "nd") == 0)
                o.compare.algorithm = textdiff::algND;
            else
                trouble(std::string("invalid argument '") + optarg + "' for '--algorithm' (valid: np, nd)");
            break;
        case 'i':
            o.compare.ignoreCase = true;
            break;
        case 'w':
            o.compare.ignoreWhitespace = true;
            break;
        case 'b':
            o.compare.ignoreSpaceChange = true;
            break;
        case 'Z':
            o.compare.ignoreTrailingSpace = true;
            break;
        case 'E':
            o.compare.expandTabs = true;
            break;
        case 'B':
            o.compare.ignoreBlankLines = true;
            break;
        case 'I':
            o.compare.lineFilters.push_back({optarg, true});
            break;
        case OptSubstitute:
            o.compare.substitutions.push_back(parseSubstitution(optarg));
            break;
        case OptStripCr:
            o.compare.stripTrailingCr = true;
            break;
        case OptLineEnds:
            o.compare.compareLineEnds = true;
            break;
        case 'W': {
            char* end = nullptr;
            const long w = std::strtol(optarg, &end, 10);
            if (!end || *end || w < 20 || w > 100000)
                trouble(std::string("invalid width '") + optarg + "' (a number from 20 on)");
            o.width = static_cast<int>(w);
            break;
        }
        case 'u':
            o.unified = 3;
            break;
        case 'U':
        case OptUnified: {
            if (!optarg) {
                o.unified = 3;
                break;
            }
            char* end = nullptr;
            const long n = std::strtol(optarg, &end, 10);
            if (!*optarg || !end || *end || n < 0 || n > 1000000000)
                trouble(std::string("invalid context length '") + optarg + "'");
            o.unified = static_cast<int>(n);
            break;
        }
        case OptHtml:
            o.html = true;
            break;
        case OptMoves:
            o.moves = 1;
            break;
        case OptNoMoves:
            o.moves = 0;
            break;
        case OptLists:
            o.lists = true;
            break;
        case OptRecords:
            o.records = true;
            break;
        case OptStats:
            o.stats = true;
            break;
        case OptColor:
            if (!optarg || std::strcmp(optarg, "auto") == 0)
                o.color = -1;
            else if (std::strcmp(optarg, "always") == 0)
                o.color = 1;
            else if (std::strcmp(optarg, "never") == 0)
                o.color = 0;
            else
                trouble(std::string("invalid argument '") + optarg + "' for '--color' (valid: auto, always, never)");
            break;
        case OptHelp:
            printHelp();
            answered();
        case OptVersion:
            std::printf("%s (Velquist) %s\n", Program, core::ProgramVersion);
            answered();
        case ':':
            trouble(std::string("option '") + argv[optind - 1] + "' requires an argument\nTry '" + Program +
                    " --help' for more information.");
        default:
            trouble(std::string("unrecognized option '") + argv[optind - 1] + "'\nTry '" + Program +
                    " --help' for more information.");
        }
    }
    const int rest = argc - optind;
    if (rest < 2)
        trouble(std::string(rest == 0 ? "missing operands" : "missing operand after '") +
                (rest == 0 ? "" : std::string(argv[optind]) + "'") + "\nTry '" + Program +
                " --help' for more information.");
    if (rest > 2)
        trouble(std::string("extra operand '") + argv[optind + 2] + "'\nTry '" + Program +
                " --help' for more information.");
    if ((o.unified >= 0) + o.html + (o.records || o.stats) + o.lists > 1)
        trouble(std::string("conflicting output styles\nTry '") + Program + " --help' for more information.");
    try {
        core::CompiledFilters check(o.compare); // nothing is compared with a broken filter
    } catch (const core::FilterError& e) {
        trouble(e.what());
    }
    o.file1 = argv[optind];
    o.file2 = argv[optind + 1];
    return o;
}

// "-" is the standard input; pipes are read too, up to the engines' limit; devices are refused.
// utf8: a text of valid UTF-8 is kept as its bytes, its lines numbered from them; anything else
// is decoded to UTF-16.
core::LinedText load(const std::string& name, bool utf8)
{
    return core::ReadReportFile(name, utf8, platform::AnsiCodePage().c_str());
}

// Whether a file is read on a thread of its own: a stream, a document or a large file. A small
// file is read sooner than a thread starts.
bool worthAThread(const std::string& name)
{
    constexpr off_t Small = 256 << 10;
    struct stat st {};
    return name == "-" || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= Small ||
           core::IsWordDocumentName(name);
}

// Whether a character would act on the terminal instead of showing: C0 and C1 controls (CSI
// among them) and the bidirectional embeddings, overrides and isolates.
bool actsOnTerminal(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Output goes through one buffer, written out in large pieces.
class Writer {
public:
    ~Writer() { flush(); }
    std::string buf;
    void flush()
    {
        if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), stdout) != buf.size())
            failed = true;
        buf.clear();
    }
    void maybeFlush()
    {
        if (buf.size() > (1 << 16))
            flush();
    }
    bool failed = false;
};

// Reverse video on and off, around the changed characters of a modified line.
constexpr char16_t MarkOn[] = u"\x1b[7m";
constexpr char16_t MarkOff[] = u"\x1b[27m";

// One cell of the listing: tabs expanded, characters that act on the terminal shown as '?',
// cut to width columns.
// The characters inside marked (sorted code-unit ranges of the line) are shown in reverse video.
void appendCell(std::string& out, std::u16string_view line, int width, bool pad,
                const std::vector<core::CharRange>* marked = nullptr)
{
    std::u16string cell;
    int col = 0;
    bool inMark = false;
    std::size_t range = 0;
    for (std::size_t i = 0; i < line.size() && col < width; ++i) {
        if (marked) {
            while (range < marked->size() && i >= (*marked)[range].start + (*marked)[range].length)
                ++range;
            const bool markHere = range < marked->size() && i >= (*marked)[range].start;
            if (markHere != inMark)
                cell += markHere ? MarkOn : MarkOff;
            inMark = markHere;
        }
        char16_t c = line[i];
        if (c == u'\t') {
            do
                cell.push_back(u' ');
            while (++col % 8 != 0 && col < width);
            continue;
        }
        if (actsOnTerminal(c))
            c = u'?';
        cell.push_back(c);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < line.size()) // keep a surrogate pair whole
            cell.push_back(line[++i]);
        ++col;
    }
    if (inMark)
        cell += MarkOff;
    core::EncodeUtf8(cell, out);
    if (pad)
        out.append(static_cast<std::size_t>(width - col), ' ');
}

// A line of a UTF-8 text that holds printable ASCII and tabs alone: its cell made from its bytes,
// as appendCell makes it from the decoded line. False for any other line.
bool appendAsciiCell(std::string& out, const core::LinedText& text, std::size_t index, int width, bool pad)
{
    if (!text.IsUtf8())
        return false;
    const std::string_view bytes = text.Utf8Line(index);
    const std::size_t at = out.size();
    const auto columns = static_cast<std::size_t>(width);
    out.resize(at + columns); // one byte a column
    char* const cell = out.data() + at;
    std::size_t col = 0;
    for (std::size_t i = 0; i < bytes.size() && col < columns; ++i) {
        // eight printable characters at a time (none below a space, none from DEL up)
        constexpr std::uint64_t Ones = 0x0101010101010101u, Highs = 0x8080808080808080u;
        while (i + 8 <= bytes.size() && col + 8 <= columns) {
            std::uint64_t w;
            std::memcpy(&w, bytes.data() + i, 8);
            const std::uint64_t del = w ^ (0x7F * Ones);
            if (((w | ((w - 0x20 * Ones) & ~w) | ((del - Ones) & ~del)) & Highs) != 0)
                break;
            std::memcpy(cell + col, &w, 8);
            i += 8;
            col += 8;
        }
        if (i >= bytes.size() || col >= columns)
            break;
        const char c = bytes[i];
        if (c == '\t') {
            do
                cell[col] = ' ';
            while (++col % 8 != 0 && col < columns);
        } else if (c >= 0x20 && c < 0x7F) { // (a byte from 0x80 up is negative)
            cell[col++] = c;
        } else {
            out.resize(at);
            return false;
        }
    }
    if (pad)
        std::memset(cell + col, ' ', columns - col);
    else
        out.resize(at + col);
    return true;
}

// A line number right-aligned in six columns ("%6d").
void appendNumber(std::string& out, int number)
{
    char tmp[16];
    char* end = tmp + sizeof tmp;
    char* p = end;
    auto v = static_cast<unsigned>(number < 0 ? -static_cast<long long>(number) : number);
    do
        *--p = static_cast<char>('0' + v % 10);
    while ((v /= 10) != 0);
    if (number < 0)
        *--p = '-';
    while (end - p < 6)
        *--p = ' ';
    out.append(p, static_cast<std::size_t>(end - p));
}

int terminalWidth()
{
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 20)
        return ws.ws_col;
    return 130;
}

void printSideBySide(const core::TextComparison& comparison, const Options& o, Writer& w)
{
    const core::IgnoredChanges& ignored = comparison.Ignored();
    std::size_t k = 0;
    const bool tty = isatty(STDOUT_FILENO) != 0;
    const bool color = o.color == 1 || (o.color == -1 && tty);
    // moved lines in the colours of git's --color-moved: bold magenta where a line was, bold cyan
    // where it went
    const core::MovedBlocks moves = color && o.moves != 0 ? core::FindMovedBlocks(comparison) : core::MovedBlocks();
    static const char* const MovedAway = "\x1b[1;35m";
    static const char* const MovedHere = "\x1b[1;36m";
    const int width = o.width ? o.width : (tty ? terminalWidth() : 130);
    const int cell = std::max(1, (width - 17) / 2);
    // the kind colours of the result window: added blue, deleted red, modified green
    static const char* const colors[] = {"", "\x1b[34m", "\x1b[31m", "\x1b[32m"};
    static const char markers[] = {' ', '>', '<', '|'};
    for (const textdiff::TCompareRec& r : comparison.Records()) {
        // an ignored change in a quiet style: faint, in no kind's colour
        const bool quiet = r.Kind != textdiff::ckNone && !ignored.Empty() && ignored.Contains(k);
        ++k;
        const bool away = !quiet && !moves.Empty() && r.Kind != textdiff::ckAdd && r.Kind != textdiff::ckNone &&
                          moves.MovedTo(r.oldIndex1) >= 0;
        const bool here = !quiet && !moves.Empty() && r.Kind != textdiff::ckDelete && r.Kind != textdiff::ckNone &&
                          moves.MovedFrom(r.oldIndex2) >= 0;
        const char* const plain = quiet ? "\x1b[2m" : colors[r.Kind];
        const char* const left = r.Kind == textdiff::ckAdd ? (here ? MovedHere : plain) : (away ? MovedAway : plain);
        const char* const right = r.Kind == textdiff::ckDelete ? left : (here ? MovedHere : plain);
        if (color && r.Kind != textdiff::ckNone)
            w.buf += left;
        // the changed characters of a modified line, as the result window marks them
        // (a moved line is shown whole: its row's other half is not what it became)
        const bool wantMarks = color && !quiet && r.Kind == textdiff::ckModify && !away && !here;
        const auto index1 = static_cast<std::size_t>(r.oldIndex1), index2 = static_cast<std::size_t>(r.oldIndex2);
        // each side's line decoded once, when the row shows it and its bytes cannot be shown as they are
        std::u16string line1, line2;
        core::LineChanges changes;
        if (wantMarks) {
            line1 = comparison.LineText(0, index1);
            line2 = comparison.LineText(1, index2);
            changes = core::FindLineChanges(line1, line2, comparison.Options());
        }
        const bool marks = wantMarks && !changes.skipped;
        if (r.Kind != textdiff::ckAdd) {
            appendNumber(w.buf, r.oldIndex1 + 1);
            w.buf += ' ';
            if (wantMarks || !appendAsciiCell(w.buf, comparison.Text(0), index1, cell, true))
                appendCell(w.buf, wantMarks ? line1 : comparison.LineText(0, index1), cell, true,
                           marks ? &changes.ranges[0] : nullptr);
        } else {
            w.buf.append(static_cast<std::size_t>(cell) + 7, ' ');
        }
        w.buf += ' ';
        if (color && right != left) { // the other half in its own colour
            w.buf += "\x1b[0m";
            w.buf += right;
        }
        w.buf += markers[r.Kind];
        w.buf += ' ';
        if (r.Kind != textdiff::ckDelete) {
            appendNumber(w.buf, r.oldIndex2 + 1);
            w.buf += ' ';
            if (wantMarks || !appendAsciiCell(w.buf, comparison.Text(1), index2, cell, false))
                appendCell(w.buf, wantMarks ? line2 : comparison.LineText(1, index2), cell, false,
                           marks ? &changes.ranges[1] : nullptr);
        } else {
            while (!w.buf.empty() && w.buf.back() == ' ')
                w.buf.pop_back();
        }
        if (color && r.Kind != textdiff::ckNone)
            w.buf += "\x1b[0m";
        w.buf += '\n';
        w.maybeFlush();
    }
}

// With moves: two more fields after the indexes, the line (0-based) of FILE2 that a moved line of
// FILE1 went to and the line of FILE1 that a moved line of FILE2 came from, -1 for a line that did
// not move.
void printRecords(const core::TextComparison& comparison, bool withMoves, Writer& w)
{
    static const char* const names[] = {"none", "add", "delete", "modify"};
    const core::IgnoredChanges& ignored = comparison.Ignored();
    const auto& records = comparison.Records();
    const core::MovedBlocks moves = withMoves ? core::FindMovedBlocks(comparison) : core::MovedBlocks();
    char tmp[96];
    for (std::size_t k = 0; k < records.size(); ++k) {
        const textdiff::TCompareRec& r = records[k];
        // a record of an ignored block says so
        const bool quiet = r.Kind != textdiff::ckNone && !ignored.Empty() && ignored.Contains(k);
        char movedFields[32] = "";
        if (withMoves) {
            const bool left = r.Kind == textdiff::ckDelete || r.Kind == textdiff::ckModify;
            const bool right = r.Kind == textdiff::ckAdd || r.Kind == textdiff::ckModify;
            std::snprintf(movedFields, sizeof movedFields, " %d %d", left ? moves.MovedTo(r.oldIndex1) : -1,
                          right ? moves.MovedFrom(r.oldIndex2) : -1);
        }
        const int n = std::snprintf(tmp, sizeof tmp, "%s %d %d%s%s\n", names[r.Kind], r.oldIndex1, r.oldIndex2,
                                    movedFields, quiet ? " ignored" : "");
        w.buf.append(tmp, static_cast<std::size_t>(n));
        w.maybeFlush();
    }
}

// The files as lists in any order: "< COUNT LINE" for the lines only in FILE1, then "> COUNT LINE"
// for those only in FILE2, then "= COUNT LINE" for those in both; each group in the order of the
// lines' first places. Lines are printed as they are.
bool printLists(core::TextComparison& comparison, Writer& w)
{
    const core::ListComparison lists = core::CompareAsLists(comparison);
    auto group = [&](char mark, int side, const std::vector<core::ListEntry>& entries) {
        for (const core::ListEntry& e : entries) {
            w.buf += mark;
            w.buf += ' ';
            w.buf += std::to_string(e.count);
            w.buf += ' ';
            core::EncodeUtf8(comparison.LineText(side, e.line), w.buf);
            w.buf += '\n';
            w.maybeFlush();
        }
    };
    group('<', 0, lists.onlyIn1);
    group('>', 1, lists.onlyIn2);
    group('=', 0, lists.inBoth);
    return !lists.Same();
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parseArguments(argc, argv);
    textdiff::SetCasingLanguage(platform::UserLocaleName());
    try {
        if (o.unified >= 0) {
            const std::string patch =
                core::UnifiedDiffOfFiles(o.file1, o.file2, o.compare, o.unified, platform::AnsiCodePage().c_str());
            if (std::fwrite(patch.data(), 1, patch.size(), stdout) != patch.size() || std::fflush(stdout) != 0)
                trouble(std::string("write error: ") + std::strerror(errno));
            return patch.empty() ? 0 : 1;
        }
        core::TextComparison comparison;
        // the two files are read and split on two threads; one standard input is read once
        const bool oneInput = o.file1 == "-" && o.file2 == "-";
        const bool utf8 = true; // lines compared as their bytes, or keys made from them
        std::future<core::LinedText> other;
        const bool parallel = !oneInput && worthAThread(o.file2);
        if (parallel)
            other = std::async(std::launch::async, load, o.file2, utf8);
        core::LinedText first = load(o.file1, utf8); // its errors are reported first
        core::LinedText second = oneInput ? first : parallel ? other.get() : load(o.file2, utf8);
        comparison.SetText(0, std::move(first));
        comparison.SetText(1, std::move(second));
        comparison.SetOptions(o.compare);
        if (o.lists) { // no alignment needed
            Writer w;
            const bool differ = printLists(comparison, w);
            w.flush();
            if (w.failed || std::fflush(stdout) != 0)
                trouble(std::string("write error: ") + std::strerror(errno));
            return differ ? 1 : 0;
        }
        comparison.Run();
        const textdiff::TDiffStats s = comparison.CountedStats(); // ignored changes are not counted

        Writer w;
        if (o.records)
            printRecords(comparison, o.moves == 1, w);
        if (o.stats) {
            char tmp[128];
            const int n = std::snprintf(tmp, sizeof tmp, "matches=%d modifies=%d adds=%d deletes=%d", s.matches,
                                        s.modifies, s.adds, s.deletes);
            w.buf.append(tmp, static_cast<std::size_t>(n));
            if (core::IgnoresBlocks(o.compare)) // the ignored records, when some may be
                w.buf += " ignored=" + std::to_string(comparison.Ignored().RecordCount());
            w.buf += '\n';
        }
        if (o.html)
            w.buf += core::MakeHtmlReport(comparison, o.file1, o.file2);
        else if (!o.records && !o.stats)
            printSideBySide(comparison, o, w);
        w.flush();
        if (w.failed || std::fflush(stdout) != 0)
            trouble(std::string("write error: ") + std::strerror(errno));
        // The output is written and nothing else is kept: the texts and tables go back to the
        // system with the process, at once, instead of one by one (each unmapped block costs a
        // page-table pass and a TLB flush on the cores that ran the search's threads).
        std::_Exit((s.adds || s.deletes || s.modifies) ? 1 : 0);
    } catch (const std::bad_alloc&) {
        trouble("not enough memory to compare " + o.file1 + " and " + o.file2);
    } catch (const std::exception& e) {
        trouble(e.what());
    }
}
