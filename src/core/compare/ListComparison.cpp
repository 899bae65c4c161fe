#include "core/compare/ListComparison.h"

#include "core/compare/HtmlReport.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace core {

ListComparison CompareAsLists(std::span<const std::uint32_t> classes1, std::span<const std::uint32_t> classes2)
{
    ListComparison lists;
    std::uint32_t top = 0;
    for (std::uint32_t c : classes1)
        top = std::max(top, c);
    for (std::uint32_t c : classes2)
        top = std::max(top, c);
    if (classes1.empty() && classes2.empty())
        return lists;
    if (top >= classes1.size() + classes2.size())
        throw std::invalid_argument("CompareAsLists: class numbers are not line classes");
    struct Counts {
        std::uint32_t in1 = 0, in2 = 0;
    };
    std::vector<Counts> counts(std::size_t(top) + 1);
    for (std::uint32_t c : classes1)
        ++counts[c].in1;
    for (std::uint32_t c : classes2)
        ++counts[c].in2;
    // a class is listed at its first line, and then marked done by clearing its counts
    for (std::size_t i = 0; i < classes1.size(); ++i) {
        Counts& n = counts[classes1[i]];
        if (n.in1 == 0)
            continue;
        const std::uint32_t both = std::min(n.in1, n.in2);
        const auto line = static_cast<std::uint32_t>(i);
        if (both) {
            lists.inBoth.push_back({line, both});
            lists.linesInBoth += both;
        }
        if (n.in1 > both) {
            lists.onlyIn1.push_back({line, n.in1 - both});
            lists.linesOnlyIn1 += n.in1 - both;
        }
        n.in2 -= both;
        n.in1 = 0;
    }
    for (std::size_t i = 0; i < classes2.size(); ++i) {
        Counts& n = counts[classes2[i]];
        if (n.in2 == 0)
            continue;
        lists.onlyIn2.push_back({static_cast<std::uint32_t>(i), n.in2});
        lists.linesOnlyIn2 += n.in2;
        n.in2 = 0;
    }
    return lists;
}

ListComparison CompareAsLists(TextComparison& comparison)
{
    comparison.PrepareClasses();
    return CompareAsLists(comparison.Classes(0), comparison.Classes(1));
}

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
