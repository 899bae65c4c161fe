#include "core/compare/HtmlReport.h"

#include "core/compare/LineChanges.h"

#include <cstdio>

namespace core {

using textdiff::TChangeKind;

std::uint32_t KindRgb(TChangeKind kind)
{
    switch (kind) {
    case textdiff::ckAdd:
        return 0xAAAAFF; // light blue
    case textdiff::ckDelete:
        return 0xFFAAAA; // light red
    case textdiff::ckModify:
        return 0xAAFFAA; // light green
    default:
        return 0xFFFFFF;
    }
}

std::uint32_t ChangedCharsRgb(TChangeKind kind)
{
    // the kind's colour a shade darker (its HSV value divided by 1.3)
    switch (kind) {
    case textdiff::ckAdd:
        return 0x8383C4;
    case textdiff::ckDelete:
        return 0xC48383;
    case textdiff::ckModify:
        return 0x83C483;
    default:
        return 0xC4C4C4;
    }
}

namespace {

// Whether a character is shown by its code instead of itself.
bool shownByCode(char16_t c)
{
    return (c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// markup false: without the span, for where no markup may stand (the title)
void appendCode(std::string& out, char16_t c, bool markup = true)
{
    char tmp[48];
    if (c < 0x20) // its control picture
        std::snprintf(tmp, sizeof tmp, markup ? "<span class=\"c\">&#x%X;</span>" : "&#x%X;", 0x2400 + c);
    else
        std::snprintf(tmp, sizeof tmp, markup ? "<span class=\"c\">U+%04X</span>" : "U+%04X", c);
    out += tmp;
}

// text [from, to) escaped
void appendEscapedRun(std::string& out, std::u16string_view text, std::size_t from, std::size_t to, bool markup = true)
{
    std::size_t plain = from; // start of the run of characters that need nothing
    auto flush = [&](std::size_t i) {
        if (i > plain)
            EncodeUtf8(text.substr(plain, i - plain), out);
        plain = i + 1;
    };
    for (std::size_t i = from; i < to; ++i) {
        const char16_t c = text[i];
        const char* entity = nullptr;
        switch (c) {
        case u'<':
            entity = "&lt;";
            break;
        case u'>':
            entity = "&gt;";
            break;
        case u'&':
            entity = "&amp;";
            break;
        case u'"':
            entity = "&quot;";
            break;
        case u'\'':
            entity = "&#39;";
            break;
        default:
            if (!shownByCode(c))
                continue;
        }
        flush(i);
        if (entity)
            out += entity;
        else
            appendCode(out, c, markup);
    }
    flush(to);
}

// A line with its changed characters (sorted, separate ranges) in spans of class "x".
void appendMarked(std::string& out, std::u16string_view line, const std::vector<CharRange>* marked)
{
    std::size_t at = 0;
    if (marked)
        for (const CharRange& r : *marked) {
            if (r.start >= line.size())
                break;
            const std::size_t end = std::min(line.size(), r.start + r.length);
            appendEscapedRun(out, line, at, r.start);
            out += "<span class=\"x\">";
            appendEscapedRun(out, line, r.start, end);
            out += "</span>";
            at = end;
        }
    appendEscapedRun(out, line, at, line.size());
}

std::u16string nameText(std::string_view name)
{
    std::u16string text;
    if (DecodeUtf8(name, text))
        return text;
    text.clear();
    for (const char b : name)
        text.push_back(static_cast<unsigned char>(b));
    return text;
}

std::string cssColor(std::uint32_t rgb)
{
    char tmp[8];
    std::snprintf(tmp, sizeof tmp, "#%06X", rgb);
    return tmp;
}

const char* const KindClass[] = {"k0", "k1", "k2", "k3"};

} // namespace

void AppendHtmlEscaped(std::string& out, std::u16string_view text)
{
    appendEscapedRun(out, text, 0, text.size());
}

void AppendHtmlEscapedPlain(std::string& out, std::u16string_view text)
{
    appendEscapedRun(out, text, 0, text.size(), false);
}

std::string MakeHtmlReport(const TextComparison& comparison, std::string_view name1, std::string_view name2)
{
    const textdiff::TDiffStats stats = comparison.CountedStats(); // ignored changes are not counted
    const IgnoredChanges& ignored = comparison.Ignored();
    std::string out;
    out.reserve(4096 + comparison.Records().size() * 96);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Text Compare: ";
    // a title shows no markup: the codes without their spans
    AppendHtmlEscapedPlain(out, nameText(name1));
    out += " \xE2\x80\x94 "; // em dash
    AppendHtmlEscapedPlain(out, nameText(name2));
    out +=
        "</title>\n<style>\n"
        "body { font: 14px Tahoma, Verdana, Arial, sans-serif; margin: 16px; color: #000; background: #fff; }\n"
        "h1 { font-size: 18px; margin: 0 0 8px; }\n"
        ".names { display: grid; grid-template-columns: max-content 1fr; gap: 2px 12px; margin-bottom: 8px; }\n"
        ".names b { font-weight: bold; }\n"
        ".names span { font-family: 'Courier New', Courier, monospace; overflow-wrap: anywhere; }\n"
        ".counts { margin: 0 0 12px; padding: 0; list-style: none; display: flex; flex-wrap: wrap; gap: 4px; }\n"
        ".counts li { border: 1px solid #999; padding: 2px 10px; background: #f0f0f0; }\n"
        ".counts li i { display: inline-block; width: 10px; height: 10px; margin-right: 6px; border: 1px solid #666; "
        "vertical-align: -1px; }\n"
        "table { border-collapse: collapse; width: 100%; table-layout: fixed; "
        "font: 13px 'Courier New', Courier, monospace; }\n"
        "col.n { width: 4.5em; }\n"
        "th { font: bold 13px Tahoma, Verdana, Arial, sans-serif; text-align: left; padding: 3px; "
        "background: #e4e4e4; border-bottom: 1px solid #999; }\n"
        "td { padding: 1px 3px; vertical-align: top; }\n"
        "td.n { text-align: right; color: #555; background: #f0f0f0; user-select: none; }\n"
        "td.t { white-space: pre-wrap; overflow-wrap: anywhere; tab-size: 8; }\n"
        "td.t1 { border-right: 1px solid #333; }\n"
        "td.t2 { border-left: 1px solid #c0c0c0; }\n"
        "tr + tr td { border-top: 1px solid rgba(0, 0, 0, 0.06); }\n";
    for (int k = 0; k < 4; ++k) {
        const auto kind = static_cast<TChangeKind>(k);
        out += std::string("tr.") + KindClass[k] + " td.t, .counts i." + KindClass[k] +
               " { background: " + cssColor(KindRgb(kind)) + "; }\n";
        out += std::string("tr.") + KindClass[k] + " .x { background: " + cssColor(ChangedCharsRgb(kind)) + "; }\n";
    }
    if (!ignored.Empty()) // ignored changes: their kind's colour, the text grey
        out += "tr.ig td.t { color: #8a8a8a; } tr.ig td.t .x { background: none; }\n"
               ".counts i.ig { background: repeating-linear-gradient(45deg, #ddd 0 2px, #fff 2px 4px); }\n";
    out += ".c { font-size: 80%; border: 1px solid #888; border-radius: 2px; padding: 0 1px; color: #444; "
           "background: #fff8d0; }\n"
           "@media print {\n"
           "  body { margin: 0; font-size: 11px; }\n"
           "  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }\n"
           "  table { font-size: 10px; }\n"
           "  thead { display: table-header-group; }\n"
           "  tr { break-inside: avoid; }\n"
           "}\n"
           "</style>\n</head>\n<body>\n<h1>Text Compare</h1>\n<div class=\"names\"><b>Text #1</b><span>";
    AppendHtmlEscaped(out, nameText(name1));
    out += "</span><b>Text #2</b><span>";
    AppendHtmlEscaped(out, nameText(name2));
    out += "</span></div>\n<ul class=\"counts\">";
    const std::pair<const char*, int> counts[] = {
        {"k0\"></i>Matches: ", stats.matches},
        {"k3\"></i>Modifies: ", stats.modifies},
        {"k1\"></i>Adds: ", stats.adds},
        {"k2\"></i>Deletes: ", stats.deletes},
    };
    for (const auto& [label, n] : counts)
        out += std::string("<li><i class=\"") + label + std::to_string(n) + "</li>";
    if (!ignored.Empty())
        out += "<li><i class=\"ig\"></i>Ignored: " + std::to_string(ignored.RecordCount()) + "</li>";
    out += "</ul>\n<table>\n<colgroup><col class=\"n\"><col><col class=\"n\"><col></colgroup>\n"
           "<thead><tr><th></th><th>Text #1</th><th></th><th>Text #2</th></tr></thead>\n<tbody>\n";
    const CompareOptions& options = comparison.Options();
    const auto& records = comparison.Records();
    for (std::size_t k = 0; k < records.size(); ++k) {
        const textdiff::TCompareRec& r = records[k];
        const bool left = r.Kind != textdiff::ckAdd, right = r.Kind != textdiff::ckDelete;
        const std::u16string line1 =
            left ? comparison.LineText(0, static_cast<std::size_t>(r.oldIndex1)) : std::u16string();
        const std::u16string line2 =
            right ? comparison.LineText(1, static_cast<std::size_t>(r.oldIndex2)) : std::u16string();
        LineChanges changes;
        const bool marks = r.Kind == textdiff::ckModify && !(changes = FindLineChanges(line1, line2, options)).skipped;
        out += "<tr class=\"";
        out += KindClass[r.Kind & 3];
        if (r.Kind != textdiff::ckNone && ignored.Contains(k))
            out += " ig";
        out += "\"><td class=\"n\">";
        if (left)
            out += std::to_string(r.oldIndex1 + 1);
        out += "</td><td class=\"t t1\">";
        appendMarked(out, line1, marks ? &changes.ranges[0] : nullptr);
        out += "</td><td class=\"n\">";
        if (right)
            out += std::to_string(r.oldIndex2 + 1);
        out += "</td><td class=\"t t2\">";
        appendMarked(out, line2, marks ? &changes.ranges[1] : nullptr);
        out += "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n</body>\n</html>\n";
    return out;
}

} // namespace core
