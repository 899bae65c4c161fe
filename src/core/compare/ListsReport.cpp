// The lists as an HTML page (the result window's lists view saves it).

#include "core/compare/HtmlReport.h"
#include "core/compare/ListComparison.h"

#include <QString>

#include <cstdio>

namespace core {

std::string MakeListsReport(const TextComparison& comparison, const ListComparison& lists, std::string_view name1,
                            std::string_view name2)
{
    auto name = [](std::string_view n) {
        std::string out;
        AppendHtmlEscapedPlain(out, QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size())).toStdU16String());
        return out;
    };
    auto rgb = [](std::uint32_t c) {
        char tmp[8];
        std::snprintf(tmp, sizeof tmp, "#%06x", static_cast<unsigned>(c & 0xFFFFFF));
        return std::string(tmp);
    };
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + name(name1) + " \u2194 " +
                      name(name2) +
                      " as lists</title>\n<style>body{font-family:sans-serif}table{border-collapse:collapse}"
                      "td{font-family:monospace;padding:0 6px;white-space:pre}th{text-align:left;padding-top:8px}"
                      ".n{color:#555;text-align:right}.c{border:1px solid #888;font-size:80%}"
                      ".g0 td.t{background:" +
                      rgb(KindRgb(textdiff::ckDelete)) + "}.g1 td.t{background:" + rgb(KindRgb(textdiff::ckAdd)) +
                      "}</style></head><body>\n<h1>" + name(name1) + " \u2194 " + name(name2) +
                      " as lists in any order</h1>\n<table>\n";
    const std::vector<ListEntry>* groups[] = {&lists.onlyIn1, &lists.onlyIn2, &lists.inBoth};
    const char* const headings[] = {"Only in Text #1", "Only in Text #2", "In both"};
    const std::uint64_t counts[] = {lists.linesOnlyIn1, lists.linesOnlyIn2, lists.linesInBoth};
    for (int g = 0; g < 3; ++g) {
        out += "<tr><th colspan=\"3\">" + std::string(headings[g]) + ": " + std::to_string(counts[g]) +
               (counts[g] == 1 ? " line, " : " lines, ") + std::to_string(groups[g]->size()) + " distinct</th></tr>\n";
        for (const ListEntry& e : *groups[g]) {
            out += "<tr class=\"g" + std::to_string(g) + "\"><td class=\"n\">" + std::to_string(e.line + 1) +
                   "</td><td class=\"n\">" + (e.count > 1 ? std::to_string(e.count) + "\u00D7" : std::string()) +
                   "</td><td class=\"t\">";
            AppendHtmlEscaped(out, comparison.LineText(g == 1 ? 1 : 0, e.line));
            out += "</td></tr>\n";
        }
    }
    out += "</table>\n</body></html>\n";
    return out;
}

std::u16string ListGroupText(const LinedText& text, std::span<const ListEntry> group)
{
    std::u16string out;
    for (const ListEntry& e : group) {
        const std::u16string line = text.LineText(e.line);
        for (std::uint32_t i = 0; i < e.count; ++i) {
            out += line;
            out += u'\n';
        }
    }
    return out;
}

} // namespace core
