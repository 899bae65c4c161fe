// The HTML report: every text escaped, nothing that runs or fetches, the rows as the result
// window shows them.

#include "core/compare/HtmlReport.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

std::string Escaped(std::u16string_view text)
{
    std::string out;
    AppendHtmlEscaped(out, text);
    return out;
}

std::string Report(std::u16string a, std::u16string b, std::string_view name1 = "one.txt",
                   std::string_view name2 = "two.txt")
{
    TextComparison c;
    c.SetText(0, LinedText(std::move(a)));
    c.SetText(1, LinedText(std::move(b)));
    c.Run();
    return MakeHtmlReport(c, name1, name2);
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

} // namespace

TEST(HtmlReport, EscapesEveryText)
{
    struct Case {
        std::u16string text;
        std::string html;
    };
    const Case cases[] = {
        {u"a < b && c > d", "a &lt; b &amp;&amp; c &gt; d"},
        {u"say \"hi\" 'there'", "say &quot;hi&quot; &#39;there&#39;"},
        {u"</td></tr><script>alert(1)</script>", "&lt;/td&gt;&lt;/tr&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        {u"&amp;", "&amp;amp;"},
        {u"tab\there", "tab\there"},
        {std::u16string(u"nul\0"
                        u"1",
                        5),
         "nul<span class=\"c\">&#x2400;</span>1"},
        {u"esc\x1b[31m", "esc<span class=\"c\">&#x241B;</span>[31m"},
        {u"del\x7f", "del<span class=\"c\">U+007F</span>"},
        {u"csi\x9b", "csi<span class=\"c\">U+009B</span>"},
        {u"rlo\x202e"
         u"txt",
         "rlo<span class=\"c\">U+202E</span>txt"},
        {u"iso\x2066", "iso<span class=\"c\">U+2066</span>"},
        {u"line\x2028sep", "line<span class=\"c\">U+2028</span>sep"},
        {u"caf\u00e9 \U0001F600", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {u"lone \xD800!", "lone \xEF\xBF\xBD!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Escaped(c.text), c.html);
}

TEST(HtmlReport, SelfContainedWithoutScriptsOrFetches)
{
    const std::string html = Report(u"<script>x</script>\n<img src=http://x/a.png>\n", u"y\n<img src=http://x/a.png>\n",
                                    "<b>\"one\".txt", "two&\x01.txt");
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(Count(html, "<script"), 0u);
    EXPECT_EQ(Count(html, "<img"), 0u);
    EXPECT_EQ(Count(html, "<link"), 0u);
    EXPECT_EQ(Count(html, "href="), 0u);
    EXPECT_EQ(Count(html, "src=\""), 0u);
    EXPECT_EQ(Count(html, "&lt;img src=http://x/a.png&gt;"), 2u); // shown as text
    EXPECT_EQ(Count(html, "url("), 0u);
    EXPECT_EQ(Count(html, "default-src 'none'"), 1u);
    // the names, escaped, in the title and at the top
    EXPECT_EQ(Count(html, "&lt;b&gt;&quot;one&quot;.txt"), 2u);
    EXPECT_EQ(Count(html, "two&amp;<span class=\"c\">&#x2401;</span>.txt"), 1u);
    EXPECT_EQ(
        Count(html, "<title>Text Compare: &lt;b&gt;&quot;one&quot;.txt \xE2\x80\x94 two&amp;&#x2401;.txt</title>"), 1u);
    EXPECT_NE(html.find("@media print"), std::string::npos);
}

TEST(HtmlReport, RowsCountersAndChangedCharacters)
{
    const std::string html = Report(u"a\nb\nfox\nold\n", u"a\nnew\nfix\n");
    // counters as the status bar has them
    EXPECT_NE(html.find("Matches: 1<"), std::string::npos);
    EXPECT_NE(html.find("Modifies: 2<"), std::string::npos);
    EXPECT_NE(html.find("Adds: 0<"), std::string::npos);
    EXPECT_NE(html.find("Deletes: 1<"), std::string::npos);
    // one row a record, with the line numbers of both sides where they have a line
    EXPECT_EQ(Count(html, "<tr class=\"k"), 4u);
    EXPECT_NE(html.find("<tr class=\"k0\"><td class=\"n\">1</td><td class=\"t t1\">a</td><td class=\"n\">1</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr class=\"k2\"><td class=\"n\">4</td><td class=\"t t1\">old</td><td class=\"n\"></td>"
                        "<td class=\"t t2\"></td></tr>"),
              std::string::npos);
    // fox/fix: only the o and the i are marked
    EXPECT_NE(html.find("f<span class=\"x\">o</span>x"), std::string::npos) << html;
    EXPECT_NE(html.find("f<span class=\"x\">i</span>x"), std::string::npos);
    // the window's colours
    EXPECT_NE(html.find("tr.k3 td.t, .counts i.k3 { background: #AAFFAA; }"), std::string::npos);
    EXPECT_NE(html.find("tr.k3 .x { background: #83C483; }"), std::string::npos);
    EXPECT_NE(html.find("tr.k1 td.t, .counts i.k1 { background: #AAAAFF; }"), std::string::npos);
    EXPECT_NE(html.find("tr.k2 td.t, .counts i.k2 { background: #FFAAAA; }"), std::string::npos);
}

TEST(HtmlReport, TagsBalance)
{
    const std::string html = Report(u"x\x01<y\n&\n", u"x\x02>y\n\"\n");
    for (const char* tag : {"tr", "td", "span", "table", "style", "div", "ul", "li"}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(Count(html, std::string("<") + tag + ">") + Count(html, std::string("<") + tag + " "),
                  Count(html, std::string("</") + tag + ">"));
    }
}

TEST(HtmlReport, TheTitleHoldsNoMarkupAndNothingThatReorders)
{
    // names with controls, bidirectional overrides and markup: the title shows them as codes,
    // never as markup (a title shows its tags as text) or as the characters themselves
    struct Case {
        std::string name;
        std::string title; // the first name's part of the title
    };
    const Case cases[] = {
        {"evil\xE2\x80\xAEtxt.exe", "evilU+202Etxt.exe"},
        {"iso\xE2\x81\xA6x\xE2\x81\xA9", "isoU+2066xU+2069"},
        {"mark\xE2\x80\x8Fx", "markU+200Fx"},
        {"esc\x1b[31m", "esc&#x241B;[31m"},
        {"new\nline\ttab", "new&#x240A;line\ttab"},
        {"c1\xC2\x9B", "c1U+009B"},
        {"</title><script>x</script>", "&lt;/title&gt;&lt;script&gt;x&lt;/script&gt;"},
        {"lat\xE9", "lat\xC3\xA9"}, // not UTF-8: Latin-1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string html = Report(u"a\n", u"b\n", c.name, "two.txt");
        const std::size_t open = html.find("<title>"), close = html.find("</title>");
        ASSERT_NE(open, std::string::npos);
        ASSERT_NE(close, std::string::npos);
        const std::string title = html.substr(open + 7, close - open - 7);
        EXPECT_EQ(title, "Text Compare: " + c.title + " \xE2\x80\x94 two.txt");
        EXPECT_EQ(Count(html, "</title>"), 1u);
        EXPECT_EQ(title.find('<'), std::string::npos);
        for (const char* raw : {"\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x80\x8F", "\x1b", "\n", "\xC2\x9B"})
            EXPECT_EQ(title.find(raw), std::string::npos);
    }
}
