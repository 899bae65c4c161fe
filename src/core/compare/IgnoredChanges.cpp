#include "core/compare/IgnoredChanges.h"

#include "textdiff/LineClasses.h"

#include <algorithm>
#include <functional>
#include <future>
#include <system_error>

namespace core {

namespace {

// The lines of a text after the substitution filters: UTF-8 (from a UTF-8 text, when nothing
// else needs UTF-16) or UTF-16, one block and spans into it.
struct KeyLines {
    bool utf8 = false;
    std::string bytes;
    std::u16string text;
    std::vector<LineSpan> spans;
    std::string_view Utf8Line(std::size_t i) const
    {
        return std::string_view(bytes).substr(spans[i].start, spans[i].size);
    }
    std::u16string_view Line(std::size_t i) const
    {
        return std::u16string_view(text).substr(spans[i].start, spans[i].size);
    }
};

KeyLines substitute(const LinedText& source, const CompiledFilters& filters, bool utf8Out)
{
    KeyLines keys;
    keys.utf8 = utf8Out;
    keys.spans.reserve(source.Count());
    std::string line;
    std::u16string decoded;
    for (std::size_t i = 0; i < source.Count(); ++i) {
        line.clear();
        if (source.IsUtf8())
            line.assign(source.Utf8Line(i));
        else
            EncodeUtf8(source.Line(i), line);
        const bool changed = filters.Substitute(line);
        if (utf8Out) {
            if (keys.bytes.size() + line.size() > UINT32_MAX)
                throw std::length_error("a text too large to compare");
            keys.spans.push_back(
                {static_cast<std::uint32_t>(keys.bytes.size()), static_cast<std::uint32_t>(line.size())});
            keys.bytes += line;
            continue;
        }
        const std::size_t start = keys.text.size();
        if (!changed && !source.IsUtf8())
            keys.text += source.Line(i);
        else if (DecodeUtf8(line, decoded)) // valid: made from valid text
            keys.text += decoded;
        if (keys.text.size() > UINT32_MAX)
            throw std::length_error("a text too large to compare");
        keys.spans.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(keys.text.size() - start)});
    }
    return keys;
}

// line i of a text as UTF-8, into scratch when it must be made
std::string_view utf8Line(const LinedText& text, std::size_t i, std::string& scratch)
{
    if (text.IsUtf8())
        return text.Utf8Line(i);
    scratch.clear();
    EncodeUtf8(text.Line(i), scratch);
    return scratch;
}

bool blank(const LinedText& text, std::size_t i, const textdiff::TLineOptions& lineOptions)
{
    if (!text.IsUtf8())
        return textdiff::IsBlankLine(text.Line(i), lineOptions);
    const std::string_view bytes = text.Utf8Line(i);
    if (bytes.empty())
        return true;
    std::u16string line;
    DecodeUtf8(bytes, line);
    return textdiff::IsBlankLine(line, lineOptions);
}

// A UTF-8 line under the line options, as UTF-8: the bytes of NormalizeLine's text of its
// UTF-16 form (so that keys are equal exactly when those texts are). Lines of ASCII alone are
// done on their bytes; any other goes through UTF-16. Returns line itself when nothing changes.
class Utf8Normalizer {
public:
    explicit Utf8Normalizer(const textdiff::TLineOptions& options) : FOptions(options)
    {
        const std::string language = textdiff::CasingLanguage();
        const std::string lang = language.substr(0, language.find_first_of("_-.@"));
        FDottedI = options.ignoreCase && (lang == "tr" || lang == "az"); // i upper-cases beyond ASCII
    }

    std::string_view operator()(std::string_view line)
    {
        if (!FOptions.Any())
            return line;
        unsigned high = 0;
        for (const char c : line)
            high |= static_cast<unsigned char>(c);
        if (high >= 0x80 || (FDottedI && line.find('i') != std::string_view::npos))
            return Wide(line);
        auto space = [](char c) { return static_cast<bool>((c == ' ') | (static_cast<unsigned char>(c - '\t') < 5u)); };
        const std::size_t tabs =
            FOptions.expandTabs ? static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) : 0;
        if (FOut.size() < line.size() + tabs * 7 + 1)
            FOut.resize(line.size() + tabs * 7 + 1);
        char* const out = FOut.data();
        std::size_t n = 0;
        if (FOptions.ignoreAllSpace) {
            for (const char c : line) {
                out[n] = c;
                n += !space(c);
            }
        } else if (FOptions.ignoreSpaceChange) {
            // without branches: a space before a character that ends a run, the character if
            // it is not white space; a run at the end leaves nothing
            bool inRun = false;
            for (const char c : line) {
                const bool sp = space(c);
                out[n] = ' ';
                n += inRun & !sp;
                out[n] = c;
                n += !sp;
                inRun = sp;
            }
        } else {
            if (tabs) {
                for (const char c : line) {
                    if (c != '\t') {
                        out[n++] = c;
                        continue;
                    }
                    do
                        out[n++] = ' ';
                    while (n % 8 != 0);
                }
            } else {
                line.copy(out, line.size());
                n = line.size();
            }
            if (FOptions.ignoreTrailingSpace)
                while (n > 0 && space(out[n - 1]))
                    --n;
        }
        if (FOptions.ignoreCase)
            for (std::size_t i = 0; i < n; ++i)
                out[i] = static_cast<char>(out[i] - ((static_cast<unsigned char>(out[i] - 'a') < 26u) << 5));
        const std::string_view key(out, n);
        return key == line ? line : key;
    }

private:
    std::string_view Wide(std::string_view line)
    {
        FWide.clear();
        DecodeUtf8(line, FWide); // valid: checked when it was read
        const std::u16string_view normalized = textdiff::NormalizeLine(FWide, FOptions, FScratch);
        FWideOut.clear();
        EncodeUtf8(normalized, FWideOut);
        if (FWideOut == line)
            return line;
        return FWideOut;
    }

    textdiff::TLineOptions FOptions;
    bool FDottedI = false;
    std::string FOut, FWideOut;
    std::u16string FWide, FScratch;
};

// The keys of the lines of a UTF-8 text after the substitutions and line options: a line's own
// bytes where nothing changed it, else its key in one block.
// Made in a few pieces of lines, each on a thread of its own, each with its own block.
struct Utf8Keys {
    static constexpr std::uint32_t Own = UINT32_MAX;
    std::size_t piece = 1;          // lines a piece
    std::vector<std::string> bytes; // a block a piece
    std::vector<LineSpan> spans;    // start Own: the line's own bytes
    std::string_view Key(const LinedText& text, std::size_t i) const
    {
        const LineSpan& s = spans[i];
        return s.start == Own ? text.Utf8Line(i) : std::string_view(bytes[i / piece]).substr(s.start, s.size);
    }
};

// Keys of lines [from, to) of a text, into keys (spans and hashes at the lines' places).
void utf8Keys(const LinedText& text, std::size_t from, std::size_t to, const CompiledFilters* filters,
              const textdiff::TLineOptions& options, std::string& bytes, std::vector<LineSpan>& spans,
              std::vector<std::uint32_t>& hashes)
{
    Utf8Normalizer normalize(options);
    const bool substituting = filters && filters->HasSubstitutions();
    std::unique_ptr<CompiledFilters> own; // matchers of this thread's own: no lock shared
    if (substituting)
        filters = (own = filters->Copy()).get();
    std::string line;
    if (to > from) // about the size of the text; the keys are rarely more
        bytes.reserve(static_cast<std::size_t>(text.Utf8Line(to - 1).data() - text.Utf8Line(from).data()) + 64);
    for (std::size_t i = from; i < to; ++i) {
        const std::string_view own = text.Utf8Line(i);
        std::string_view key = own;
        if (substituting && filters->Substitute(own, line))
            key = line;
        key = normalize(key);
        hashes[i] = textdiff::TLineClasses::HashOf(key);
        if (key.data() == own.data() && key.size() == own.size()) {
            spans[i] = {Utf8Keys::Own, 0};
            continue;
        }
        if (bytes.size() + key.size() >= UINT32_MAX)
            throw std::length_error("a text too large to compare");
        spans[i] = {static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(key.size())};
        bytes += key;
    }
}

// runs work(0) and work(1), on two threads when the texts are large enough to pay for it
template <class Work> void onBothSides(const std::array<LinedText, 2>& texts, Work work)
{
    if (texts[0].Count() + texts[1].Count() < 20000) {
        work(0);
        work(1);
        return;
    }
    std::future<void> second; // waits on every way out and hands on the other thread's exception
    try {
        second = std::async(std::launch::async, work, 1);
    } catch (const std::system_error&) {
        work(1); // no thread to be had
    }
    work(0);
    if (second.valid())
        second.get();
}

} // namespace

void NumberKeyedLines(const std::array<LinedText, 2>& texts, const CompiledFilters* filters,
                      const textdiff::TLineOptions& lineOptions, std::array<std::vector<std::uint32_t>, 2>& classes)
{
    if (!(texts[0].IsUtf8() && texts[1].IsUtf8())) {
        if (!filters || !filters->HasSubstitutions())
            throw std::logic_error("UTF-16 texts without substitutions are numbered by TextComparison");
        NumberSubstitutedLines(texts, *filters, lineOptions, classes);
        return;
    }
    // each text in pieces of lines, every piece on a thread of its own (two a text when large)
    const std::size_t total = texts[0].Count() + texts[1].Count();
    const std::size_t pieces = total >= 40000 ? 4 : 1;
    std::array<Utf8Keys, 2> keys;
    std::vector<std::future<void>> running;
    std::vector<std::function<void()>> here;
    for (std::size_t side = 0; side < 2; ++side) {
        const std::size_t n = texts[side].Count();
        Utf8Keys& k = keys[side];
        k.piece = std::max<std::size_t>(1, (n + pieces - 1) / pieces);
        k.bytes.resize(pieces);
        k.spans.resize(n);
        classes[side].assign(n, 0);
        for (std::size_t p = 0; p < pieces; ++p) {
            const std::size_t from = std::min(n, p * k.piece), to = std::min(n, from + k.piece);
            auto work = [&texts, &k, &classes, filters, &lineOptions, side, p, from, to] {
                utf8Keys(texts[side], from, to, filters, lineOptions, k.bytes[p], k.spans, classes[side]);
            };
            if (total < 20000) {
                here.push_back(work);
                continue;
            }
            try {
                running.push_back(std::async(std::launch::async, work));
            } catch (const std::system_error&) {
                here.push_back(work); // no thread to be had
            }
        }
    }
    // every piece ends before its keys are read, also when one throws
    std::exception_ptr failed;
    for (auto& w : here)
        try {
            w();
        } catch (...) {
            failed = std::current_exception();
        }
    for (auto& r : running)
        try {
            r.get();
        } catch (...) {
            failed = std::current_exception();
        }
    if (failed)
        std::rethrow_exception(failed);
    textdiff::TLineClasses table(textdiff::TLineOptions{}); // the keys are compared as they are
    table.Reserve(total);
    for (std::size_t side = 0; side < 2; ++side) {
        const Utf8Keys& k = keys[side];
        const LinedText& text = texts[side];
        table.NumberLines(classes[side], [&k, &text](std::size_t i) { return k.Key(text, i); });
    }
}

IgnoredChanges FindIgnoredChanges(const std::vector<textdiff::TCompareRec>& records,
                                  const std::array<LinedText, 2>& texts, const CompareOptions& options,
                                  const CompiledFilters* filters)
{
    IgnoredChanges ignored;
    if (!IgnoresBlocks(options))
        return ignored;
    const textdiff::TLineOptions lineOptions = LineOptionsOf(options);
    const bool filtering = filters && filters->HasLineFilters();
    std::string scratch;
    auto ignorable = [&](int side, std::int32_t index) {
        const LinedText& text = texts[static_cast<std::size_t>(side)];
        const auto i = static_cast<std::size_t>(index);
        if (i >= text.Count())
            return false;
        if (options.ignoreBlankLines && blank(text, i, lineOptions))
            return true;
        return filtering && filters->Matches(utf8Line(text, i, scratch));
    };
    for (std::size_t k = 0; k < records.size();) {
        if (records[k].Kind == textdiff::ckNone) {
            ++k;
            continue;
        }
        const std::size_t first = k;
        bool all = true;
        for (; k < records.size() && records[k].Kind != textdiff::ckNone; ++k) {
            const textdiff::TCompareRec& r = records[k];
            if (!all)
                continue;
            if (r.Kind != textdiff::ckAdd && !ignorable(0, r.oldIndex1))
                all = false;
            else if (r.Kind != textdiff::ckDelete && !ignorable(1, r.oldIndex2))
                all = false;
        }
        if (!all)
            continue;
        ignored.blocks.push_back({first, k});
        for (std::size_t j = first; j < k; ++j) {
            switch (records[j].Kind) {
            case textdiff::ckAdd:
                ++ignored.records.adds;
                break;
            case textdiff::ckDelete:
                ++ignored.records.deletes;
                break;
            case textdiff::ckModify:
                ++ignored.records.modifies;
                break;
            default:
                break;
            }
        }
    }
    return ignored;
}

textdiff::TDiffStats CountedStats(textdiff::TDiffStats stats, const IgnoredChanges& ignored)
{
    stats.adds -= ignored.records.adds;
    stats.deletes -= ignored.records.deletes;
    stats.modifies -= ignored.records.modifies;
    return stats;
}

void NumberSubstitutedLines(const std::array<LinedText, 2>& texts, const CompiledFilters& filters,
                            const textdiff::TLineOptions& lineOptions,
                            std::array<std::vector<std::uint32_t>, 2>& classes)
{
    const bool utf8 = !lineOptions.Any() && texts[0].IsUtf8() && texts[1].IsUtf8();
    std::array<KeyLines, 2> keys;
    textdiff::TLineClasses table(lineOptions);
    auto work = [&](std::size_t side) {
        const std::unique_ptr<CompiledFilters> own = filters.Copy(); // matchers of this thread's own
        keys[side] = substitute(texts[side], *own, utf8);
        const KeyLines& k = keys[side];
        std::vector<std::uint32_t>& ids = classes[side];
        ids.assign(k.spans.size(), 0);
        if (utf8)
            for (std::size_t i = 0; i < ids.size(); ++i)
                ids[i] = textdiff::TLineClasses::HashOf(k.Utf8Line(i));
        else
            for (std::size_t i = 0; i < ids.size(); ++i)
                ids[i] = table.HashOf(k.Line(i)); // reads only the options
    };
    onBothSides(texts, work);
    table.Reserve(texts[0].Count() + texts[1].Count());
    for (std::size_t side = 0; side < 2; ++side) {
        const KeyLines& k = keys[side];
        if (utf8)
            table.NumberLines(classes[side], [&k](std::size_t i) { return k.Utf8Line(i); });
        else
            table.NumberLines(classes[side], [&k](std::size_t i) { return k.Line(i); });
    }
}

void NumberLineEnds(const std::array<LinedText, 2>& texts, bool stripTrailingCr,
                    std::array<std::vector<std::uint32_t>, 2>& classes)
{
    std::uint32_t most = 0;
    for (const auto& ids : classes)
        for (const std::uint32_t c : ids)
            most = std::max(most, c);
    // (class, line end) pairs numbered in the order they are met
    std::vector<std::uint32_t> renumbered((static_cast<std::size_t>(most) + 1) * 4, UINT32_MAX);
    std::uint32_t next = 0;
    for (std::size_t side = 0; side < 2; ++side) {
        const LinedText& text = texts[side];
        for (std::size_t i = 0; i < classes[side].size(); ++i) {
            LineEnd end = text.LineEndOf(i);
            if (stripTrailingCr && end == LineEnd::CrLf)
                end = LineEnd::Lf;
            std::uint32_t& id =
                renumbered[static_cast<std::size_t>(classes[side][i]) * 4 + static_cast<std::size_t>(end)];
            if (id == UINT32_MAX)
                id = next++;
            classes[side][i] = id;
        }
    }
}

} // namespace core
