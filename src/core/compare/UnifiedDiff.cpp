#include "core/compare/UnifiedDiff.h"

#include "platform/FileTime.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <optional>
#include <stdexcept>

namespace core {

RawText RawTextOfLines(const LinedText& text, std::string_view lineEnd)
{
    RawText raw;
    raw.lines.reserve(text.Count());
    for (std::size_t i = 0; i < text.Count(); ++i) {
        RawText::Line line;
        line.start = raw.bytes.size();
        if (text.IsUtf8())
            raw.bytes += text.Utf8Line(i);
        else
            EncodeUtf8(text.Line(i), raw.bytes);
        line.textEnd = raw.bytes.size();
        raw.bytes += lineEnd;
        line.end = raw.bytes.size();
        raw.lines.push_back(line);
    }
    return raw;
}

RawText RawTextOfText(std::u16string_view text, std::string_view lineEnd)
{
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 8);
    std::size_t from = 0;
    for (std::size_t lf; (lf = text.find(u'\n', from)) != std::u16string_view::npos; from = lf + 1) {
        EncodeUtf8(text.substr(from, lf - from), bytes);
        bytes += lineEnd;
    }
    EncodeUtf8(text.substr(from), bytes);
    return SplitRawText(std::move(bytes));
}

std::string QuotePatchName(std::string_view name)
{
    auto escape = [](unsigned char c) -> char {
        switch (c) {
        case '\a':
            return 'a';
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\v':
            return 'v';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        case '"':
            return '"';
        case '\\':
            return '\\';
        default:
            return c < 0x20 || c >= 0x7F ? '0' : 0; // '0': three octal digits
        }
    };
    bool plain = true;
    for (const char c : name)
        plain = plain && escape(static_cast<unsigned char>(c)) == 0;
    if (plain)
        return std::string(name);
    std::string out = "\"";
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        const char e = escape(c);
        if (e == 0) {
            out += ch;
        } else if (e == '0') {
            const char octal[] = {'\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)), char('0' + (c & 7))};
            out.append(octal, 4);
        } else {
            out += '\\';
            out += e;
        }
    }
    out += '"';
    return out;
}

std::string FormatPatchTime(std::timespec time)
{
    return platform::FormatLocalTimeNs(time);
}

PatchFileLabel PatchLabelOfFile(const std::string& fileName)
{
    return {fileName, FormatPatchTime(platform::ModificationTimeOrNow(fileName))};
}

namespace {

// One side of the patch: its bytes and where each patch line (a run of bytes ending in a line
// feed, or the end) begins.
struct PatchLines {
    explicit PatchLines(const RawText& raw) : raw(raw)
    {
        const std::string& b = raw.bytes;
        if (!b.empty())
            starts.push_back(0);
        for (std::size_t i = 0; i < b.size(); ++i)
            if (b[i] == '\n' && i + 1 < b.size())
                starts.push_back(i + 1);
    }
    std::size_t Count() const { return starts.size(); }
    // the patch line that begins at a boundary (Count() at the end)
    std::size_t IndexAt(std::uint64_t position) const
    {
        return static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), position) - starts.begin());
    }
    bool IsBoundary(std::uint64_t p) const { return p == 0 || p == raw.bytes.size() || raw.bytes[p - 1] == '\n'; }
    std::string_view Line(std::size_t k) const
    {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : raw.bytes.size();
        return std::string_view(raw.bytes).substr(starts[k], end - starts[k]);
    }
    // Where a patch line may end after a text line: after its line feed (in UTF-16 LE before the
    // zero byte that follows the feed, which then begins the next patch line).
    std::uint64_t CutAfter(std::size_t line) const
    {
        const RawText::Line& l = raw.lines[line];
        if (raw.utf16LE && l.end > l.textEnd && raw.bytes[l.end - 2] == '\n')
            return l.end - 1;
        return l.end;
    }
    std::uint64_t CutBefore(std::size_t line) const { return line == 0 ? 0 : CutAfter(line - 1); }

    const RawText& raw;
    std::vector<std::size_t> starts;
};

std::string_view lineBytes(const RawText& raw, std::size_t i)
{
    return std::string_view(raw.bytes).substr(raw.lines[i].start, raw.lines[i].end - raw.lines[i].start);
}

std::string_view lineEnd(const RawText& raw, std::size_t i)
{
    return std::string_view(raw.bytes).substr(raw.lines[i].textEnd, raw.lines[i].end - raw.lines[i].textEnd);
}

// A change between regions kept as they are: patch lines [at1, at1 + count1) of the first
// file become [at2, at2 + count2) of the second.
struct Change {
    std::size_t at1, count1, at2, count2;
};

void appendRange(std::string& out, std::size_t start, std::size_t count)
{
    // an empty range is named by the line before it
    if (count == 0)
        out += std::to_string(start) + ",0";
    else if (count == 1)
        out += std::to_string(start + 1);
    else
        out += std::to_string(start + 1) + "," + std::to_string(count);
}

void appendLine(std::string& out, char prefix, std::string_view line)
{
    out += prefix;
    out += line;
    if (line.empty() || line.back() != '\n')
        out += "\n\\ No newline at end of file\n";
}

} // namespace

PatchOptions PatchOptionsOf(const CompareOptions& options, const IgnoredChanges* ignored)
{
    PatchOptions p;
    p.ignoring = ChangesLineEquality(options);
    p.anyLineEnd = options.ignoreWhitespace || options.ignoreSpaceChange || options.ignoreTrailingSpace;
    p.stripTrailingCr = options.stripTrailingCr;
    p.ignored = ignored && !ignored->Empty() ? ignored : nullptr;
    return p;
}

std::string MakeUnifiedDiff(const std::vector<textdiff::TCompareRec>& records, const RawText& first,
                            const RawText& second, bool ignoring, int context, const PatchFileLabel& label1,
                            const PatchFileLabel& label2)
{
    PatchOptions options;
    options.ignoring = ignoring;
    return MakeUnifiedDiff(records, first, second, options, context, label1, label2);
}

namespace {

// a line end with the CR before a line feed left out
std::string_view withoutCr(std::string_view end)
{
    if (end.size() >= 2 && end[end.size() - 2] == '\r' && end.back() == '\n')
        return end.substr(end.size() - 1);
    if (end.size() >= 4 && end.substr(end.size() - 4) == std::string_view("\r\0\n\0", 4)) // UTF-16 LE
        return end.substr(end.size() - 2);
    if (end.size() >= 4 && end.substr(end.size() - 4) == std::string_view("\0\r\0\n", 4)) // UTF-16 BE
        return end.substr(end.size() - 2);
    return end;
}

// Text lines flagged in prefix (prefix[i + 1] - prefix[i]: line i is flagged) that lie in bytes
// [from, to) of raw.
bool anyFlagged(const RawText& raw, const std::vector<std::uint32_t>& prefix, std::uint64_t from, std::uint64_t to)
{
    if (from >= to)
        return false;
    const auto& lines = raw.lines;
    const auto first = std::upper_bound(lines.begin(), lines.end(), from,
                                        [](std::uint64_t v, const RawText::Line& l) { return v < l.end; });
    const auto last = std::lower_bound(lines.begin(), lines.end(), to,
                                       [](const RawText::Line& l, std::uint64_t v) { return l.start < v; });
    if (first >= last)
        return false;
    return prefix[static_cast<std::size_t>(last - lines.begin())] !=
           prefix[static_cast<std::size_t>(first - lines.begin())];
}

} // namespace

std::string MakeUnifiedDiff(const std::vector<textdiff::TCompareRec>& records, const RawText& first,
                            const RawText& second, const PatchOptions& options, int context,
                            const PatchFileLabel& label1, const PatchFileLabel& label2)
{
    const bool ignoring = options.ignoring;
    if (first.bytes == second.bytes)
        return {};
    const std::size_t n = static_cast<std::size_t>(std::max(context, 0));
    const PatchLines side1(first), side2(second);

    // Runs of matched lines whose bytes may stand as context, cut to whole patch lines on both
    // sides: the regions kept as they are.
    struct Kept {
        std::uint64_t from1, to1, from2, to2;
    };
    std::vector<Kept> kept;
    std::size_t lines1 = 0, lines2 = 0; // text lines the records have passed
    auto keepable = [&](const textdiff::TCompareRec& r) {
        if (r.Kind != textdiff::ckNone)
            return false;
        const auto i = static_cast<std::size_t>(r.oldIndex1), j = static_cast<std::size_t>(r.oldIndex2);
        if (options.stripTrailingCr) {
            const std::string_view end1 = withoutCr(lineEnd(first, i)), end2 = withoutCr(lineEnd(second, j));
            if (!options.anyLineEnd && end1 != end2)
                return false;
            return ignoring || lineBytes(first, i).substr(0, first.lines[i].textEnd - first.lines[i].start) ==
                                   lineBytes(second, j).substr(0, second.lines[j].textEnd - second.lines[j].start);
        }
        if (ignoring)
            return options.anyLineEnd || lineEnd(first, i) == lineEnd(second, j);
        return lineBytes(first, i) == lineBytes(second, j);
    };
    // the text lines of changes that count (not in an ignored block), as prefix sums
    std::vector<std::uint32_t> counted1, counted2;
    if (options.ignored) {
        counted1.assign(first.lines.size() + 1, 0);
        counted2.assign(second.lines.size() + 1, 0);
        for (std::size_t k = 0; k < records.size(); ++k) {
            const textdiff::TCompareRec& r = records[k];
            if ((r.Kind == textdiff::ckNone && keepable(r)) || options.ignored->Contains(k))
                continue;
            if (r.Kind != textdiff::ckAdd && static_cast<std::size_t>(r.oldIndex1) < first.lines.size())
                counted1[static_cast<std::size_t>(r.oldIndex1) + 1] = 1;
            if (r.Kind != textdiff::ckDelete && static_cast<std::size_t>(r.oldIndex2) < second.lines.size())
                counted2[static_cast<std::size_t>(r.oldIndex2) + 1] = 1;
        }
        for (std::size_t i = 1; i < counted1.size(); ++i)
            counted1[i] += counted1[i - 1];
        for (std::size_t i = 1; i < counted2.size(); ++i)
            counted2[i] += counted2[i - 1];
    }
    for (std::size_t k = 0; k < records.size();) {
        const textdiff::TCompareRec& r = records[k];
        if (r.Kind != textdiff::ckAdd && static_cast<std::size_t>(r.oldIndex1) != lines1)
            throw std::invalid_argument("the records do not fit the first text");
        if (r.Kind != textdiff::ckDelete && static_cast<std::size_t>(r.oldIndex2) != lines2)
            throw std::invalid_argument("the records do not fit the second text");
        if ((r.Kind != textdiff::ckAdd && lines1 >= first.lines.size()) ||
            (r.Kind != textdiff::ckDelete && lines2 >= second.lines.size()))
            throw std::invalid_argument("the records name more lines than the texts have");
        if (!keepable(r)) {
            lines1 += r.Kind != textdiff::ckAdd;
            lines2 += r.Kind != textdiff::ckDelete;
            ++k;
            continue;
        }
        // a run of matched lines; the first and last places where both sides are at a patch
        // line's boundary
        std::optional<Kept> region;
        auto consider = [&](std::uint64_t p1, std::uint64_t p2) {
            if (!side1.IsBoundary(p1) || !side2.IsBoundary(p2))
                return;
            if (!region)
                region = Kept{p1, p1, p2, p2};
            region->to1 = p1;
            region->to2 = p2;
        };
        consider(side1.CutBefore(lines1), side2.CutBefore(lines2));
        while (k < records.size() && keepable(records[k]) && static_cast<std::size_t>(records[k].oldIndex1) == lines1 &&
               static_cast<std::size_t>(records[k].oldIndex2) == lines2) {
            if (lines1 + 1 == first.lines.size() && lines2 + 1 == second.lines.size())
                consider(first.lines[lines1].end, second.lines[lines2].end); // the last lines of both
            else
                consider(side1.CutAfter(lines1), side2.CutAfter(lines2));
            ++lines1;
            ++lines2;
            ++k;
        }
        if (region && region->to1 > region->from1)
            kept.push_back(*region);
    }
    if (lines1 != first.lines.size() || lines2 != second.lines.size())
        throw std::invalid_argument("the records do not cover the texts");

    // the changes between the kept regions, in patch lines
    std::vector<Change> changes;
    std::size_t done1 = 0, done2 = 0;
    auto changeUpTo = [&](std::size_t at1, std::size_t at2) {
        if (at1 > done1 || at2 > done2)
            changes.push_back({done1, at1 - done1, done2, at2 - done2});
    };
    for (const Kept& region : kept) {
        const std::size_t from1 = side1.IndexAt(region.from1), to1 = side1.IndexAt(region.to1);
        const std::size_t from2 = side2.IndexAt(region.from2), to2 = side2.IndexAt(region.to2);
        if (to1 - from1 != to2 - from2) // lines equal after the options but split otherwise
            continue;
        changeUpTo(from1, from2);
        done1 = to1;
        done2 = to2;
    }
    changeUpTo(side1.Count(), side2.Count());
    if (changes.empty())
        return {};

    // a change of ignored blocks alone
    auto patchBytes = [](const PatchLines& side, std::size_t at, std::size_t count) {
        const std::uint64_t from = at < side.Count() ? side.starts[at] : side.raw.bytes.size();
        const std::uint64_t to = at + count < side.Count() ? side.starts[at + count] : side.raw.bytes.size();
        return std::pair{from, to};
    };
    auto ignoredChange = [&](const Change& c) {
        if (!options.ignored)
            return false;
        const auto [from1, to1] = patchBytes(side1, c.at1, c.count1);
        const auto [from2, to2] = patchBytes(side2, c.at2, c.count2);
        return !anyFlagged(first, counted1, from1, to1) && !anyFlagged(second, counted2, from2, to2);
    };
    std::vector<char> ignoredChanges(changes.size());
    for (std::size_t c = 0; c < changes.size(); ++c)
        ignoredChanges[c] = ignoredChange(changes[c]);

    std::string out;
    for (std::size_t h = 0; h < changes.size();) {
        // changes whose context would meet go into one hunk; an ignored change only when it
        // lies within the context of the one before
        std::size_t last = h;
        while (last + 1 < changes.size()) {
            const std::size_t gap = changes[last + 1].at1 - (changes[last].at1 + changes[last].count1);
            if (ignoredChanges[last + 1] ? gap >= n : gap > 2 * n)
                break;
            ++last;
        }
        if (std::all_of(ignoredChanges.begin() + static_cast<std::ptrdiff_t>(h),
                        ignoredChanges.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                        [](char i) { return i != 0; })) {
            h = last + 1;
            continue;
        }
        if (out.empty()) {
            out += "--- " + QuotePatchName(label1.name) + "\t" + label1.time + "\n";
            out += "+++ " + QuotePatchName(label2.name) + "\t" + label2.time + "\n";
        }
        const Change& a = changes[h];
        const Change& z = changes[last];
        const std::size_t before = std::min(n, a.at1);
        const std::size_t start1 = a.at1 - before, start2 = a.at2 - before;
        const std::size_t after = std::min(n, side1.Count() - (z.at1 + z.count1));
        const std::size_t end1 = z.at1 + z.count1 + after, end2 = z.at2 + z.count2 + after;
        out += "@@ -";
        appendRange(out, start1, end1 - start1);
        out += " +";
        appendRange(out, start2, end2 - start2);
        out += " @@\n";
        std::size_t at = start1;
        for (std::size_t c = h; c <= last; ++c) {
            for (; at < changes[c].at1; ++at)
                appendLine(out, ' ', side1.Line(at));
            for (std::size_t k = 0; k < changes[c].count1; ++k)
                appendLine(out, '-', side1.Line(changes[c].at1 + k));
            for (std::size_t k = 0; k < changes[c].count2; ++k)
                appendLine(out, '+', side2.Line(changes[c].at2 + k));
            at = changes[c].at1 + changes[c].count1;
        }
        for (; at < end1; ++at)
            appendLine(out, ' ', side1.Line(at));
        h = last + 1;
    }
    return out;
}

std::string UnifiedDiffOfFiles(const std::string& file1, const std::string& file2, const CompareOptions& options,
                               int context, const char* codePage)
{
    const bool oneInput = file1 == "-" && file2 == "-";
    std::future<RawFile> other;
    if (!oneInput)
        other = std::async(std::launch::async, ReadPatchFile, file2, codePage);
    RawFile a = ReadPatchFile(file1, codePage); // its errors are reported first
    RawFile b = oneInput ? a : other.get();
    // the labels before the comparison, as the files were when they were read
    const PatchFileLabel label1 = PatchLabelOfFile(file1), label2 = PatchLabelOfFile(file2);
    TextComparison comparison;
    comparison.SetText(0, std::move(a.text));
    comparison.SetText(1, std::move(b.text));
    comparison.SetOptions(options);
    comparison.Run();
    return MakeUnifiedDiff(comparison.Records(), a.raw, b.raw, PatchOptionsOf(options, &comparison.Ignored()), context,
                           label1, label2);
}

} // namespace core
