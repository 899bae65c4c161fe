// The panes' text store: gap buffer with line index, undo history, the document that joins them,
// where the caret may stand (grapheme clusters), line-break normalising.

#include "core/editing/TextBuffer.h"
#include "core/editing/TextDocument.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using core::EditHistory;
using core::TextBuffer;

// Everything the buffer answers, against a plain string holding the same text.
void ExpectSame(TextBuffer& buffer, const std::u16string& model)
{
    ASSERT_EQ(buffer.Size(), model.size());
    EXPECT_EQ(buffer.Text(0, model.size()), model);
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < model.size(); ++i)
        if (model[i] == u'\n')
            starts.push_back(i + 1);
    ASSERT_EQ(buffer.LineCount(), starts.size());
    for (std::size_t l = 0; l < starts.size(); ++l) {
        EXPECT_EQ(buffer.LineStart(l), starts[l]) << "line " << l;
        const std::size_t end = l + 1 < starts.size() ? starts[l + 1] - 1 : model.size();
        EXPECT_EQ(buffer.LineLength(l), end - starts[l]) << "line " << l;
    }
    for (std::size_t pos = 0, line = 0; pos <= model.size(); ++pos) {
        if (line + 1 < starts.size() && pos >= starts[line + 1])
            ++line;
        ASSERT_EQ(buffer.LineOf(pos), line) << "pos " << pos;
    }
    for (std::size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(buffer.At(i), model[i]);
    EXPECT_EQ(buffer.View(), model); // moves the gap to the end
}

TEST(TextBufferTest, EditsKeepTextAndLineIndex)
{
    struct Edit {
        bool insert;
        std::size_t pos;
        std::u16string text; // inserted, or for erase its size is the count
    };
    struct Case {
        const char* name;
        std::u16string start;
        std::vector<Edit> edits;
        std::u16string expected;
    };
    const Case cases[] = {
        {"empty text is one line", u"", {}, u""},
        {"type into empty", u"", {{true, 0, u"a"}, {true, 1, u"b"}, {true, 2, u"\n"}}, u"ab\n"},
        {"break a line in two", u"abcd", {{true, 2, u"\n"}}, u"ab\ncd"},
        {"join two lines", u"ab\ncd", {{false, 2, u"x"}}, u"abcd"},
        {"erase across lines", u"a\nb\nc\nd", {{false, 1, u"xxxx"}}, u"a\nd"},
        {"insert many lines at the start", u"x", {{true, 0, u"1\n2\n3\n"}}, u"1\n2\n3\nx"},
        {"edit before and after the gap",
         u"0123456789",
         {{true, 8, u"\n"}, {true, 2, u"\n"}, {false, 0, u"x"}},
         u"1\n234567\n89"},
        {"erase everything", u"a\nb\n", {{false, 0, u"xxxx"}}, u""},
        {"erase beyond the end is clipped", u"abc", {{false, 1, u"xxxxxxxx"}}, u"a"},
        {"final break starts an empty line", u"a", {{true, 1, u"\n"}}, u"a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBuffer buffer;
        buffer.Assign(c.start);
        for (const Edit& e : c.edits) {
            if (e.insert)
                buffer.Insert(e.pos, e.text);
            else
                buffer.Erase(e.pos, e.text.size());
        }
        ExpectSame(buffer, c.expected);
    }
}

TEST(TextBufferTest, RandomEditsMatchAPlainString)
{
    std::mt19937 rng(7);
    const std::u16string alphabet = u"ab\n\n x\u00e9";
    for (int round = 0; round < 20; ++round) {
        std::u16string model;
        for (int i = rng() % 200; i > 0; --i)
            model += alphabet[rng() % alphabet.size()];
        TextBuffer buffer;
        buffer.Assign(model);
        for (int step = 0; step < 300; ++step) {
            const std::size_t pos = rng() % (model.size() + 1);
            if (rng() % 2) {
                std::u16string text;
                // now and then more than the gap holds, so that it grows
                for (int i = rng() % (step % 50 == 0 ? 6000 : 5); i >= 0; --i)
                    text += alphabet[rng() % alphabet.size()];
                buffer.Insert(pos, text);
                model.insert(pos, text);
            } else {
                const std::size_t count = rng() % 8;
                buffer.Erase(pos, count);
                model.erase(pos, count);
            }
            if (step % 50 == 0)
                ExpectSame(buffer, model);
        }
        ExpectSame(buffer, model);
        ASSERT_FALSE(testing::Test::HasFailure()) << "round " << round;
    }
}

platform::LargeArray<char> Block(const std::string& text)
{
    platform::LargeArray<char> block = platform::AllocateLargeArray<char>(text.size() + 1);
    std::copy(text.begin(), text.end(), block.get());
    return block;
}

// A text assigned as ASCII bytes answers as the same text in UTF-16, before and after whatever
// makes it UTF-16 (an edit, the whole view, handing it out).
TEST(TextBufferTest, AsciiTextAnswersAsItsUtf16)
{
    struct Case {
        const char* name;
        std::string text;
        std::function<void(TextBuffer&)> step;
    };
    const auto none = [](TextBuffer&) {};
    const Case cases[] = {
        {"empty", "", none},
        {"lines, no final break", "ab\nabcd\n\nabc", none},
        {"final break", "a\nb\n", none},
        {"typed into the middle", "ab\ncd\nef", [](TextBuffer& b) { b.Insert(4, u"x\u00e9\n"); }},
        {"typed at the end", "ab\ncd", [](TextBuffer& b) { b.Insert(5, u"\nz"); }},
        {"erased across lines", "a\nb\nc\nd", [](TextBuffer& b) { b.Erase(1, 4); }},
        {"erased before anything else", "abc", [](TextBuffer& b) { b.Erase(0, 1); }},
        {"viewed whole", "a\nb", [](TextBuffer& b) { b.View(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBuffer ascii, wide;
        ascii.AssignAscii(Block(c.text), c.text.size());
        wide.Assign(std::u16string(c.text.begin(), c.text.end()));
        EXPECT_TRUE(ascii.IsAscii());
        EXPECT_EQ(ascii.AsciiText(), c.text);
        EXPECT_EQ(ascii.LongestLineAtAssign(), wide.LongestLineAtAssign());
        c.step(ascii);
        c.step(wide);
        const std::u16string model = wide.Text(0, wide.Size());
        ExpectSame(ascii, model); // ends with View(): UTF-16 from then on
        EXPECT_FALSE(ascii.IsAscii());
        ExpectSame(ascii, model);
        TextBuffer handedOut;
        handedOut.AssignAscii(Block(c.text), c.text.size());
        c.step(handedOut);
        EXPECT_EQ(handedOut.Release(), model);
        EXPECT_EQ(handedOut.Size(), 0u);
    }
}

// The line index keeps 4 bytes a line until a start past 4 Gi units needs 8: the same answers
// as a plain list of 64-bit starts, on either side of that edge, whichever step crosses it.
TEST(TextBufferTest, LineStartsPastFourGiUnits)
{
    constexpr std::size_t edge = std::size_t(1) << 32;
    struct Case {
        const char* what;
        std::function<void(core::LineStarts&, std::vector<std::size_t>&)> step;
    };
    auto shift = [](std::vector<std::size_t>& v, std::size_t from, std::ptrdiff_t delta) {
        for (std::size_t i = from; i < v.size(); ++i)
            v[i] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(v[i]) + delta);
    };
    const Case cases[] = {
        {"a start pushed past the edge",
         [](core::LineStarts& s, std::vector<std::size_t>& v) {
             s.push_back(edge + 7);
             v.push_back(edge + 7);
         }},
        {"starts shifted past it",
         [&](core::LineStarts& s, std::vector<std::size_t>& v) {
             s.Shift(2, static_cast<std::ptrdiff_t>(edge));
             shift(v, 2, static_cast<std::ptrdiff_t>(edge));
         }},
        {"starts inserted past it",
         [](core::LineStarts& s, std::vector<std::size_t>& v) {
             const std::vector<std::size_t> added = {edge - 1 + 100, edge + 200};
             s.Insert(s.size(), added);
             v.insert(v.end(), added.begin(), added.end());
         }},
        {"shifted back below it",
         [&](core::LineStarts& s, std::vector<std::size_t>& v) {
             s.Shift(1, static_cast<std::ptrdiff_t>(edge));
             shift(v, 1, static_cast<std::ptrdiff_t>(edge));
             s.Erase(2, 3);
             v.erase(v.begin() + 2);
             s.Shift(1, -static_cast<std::ptrdiff_t>(edge));
             shift(v, 1, -static_cast<std::ptrdiff_t>(edge));
         }},
    };
    for (const Case& c : cases) {
        core::LineStarts starts;
        std::vector<std::size_t> plain;
        for (const std::size_t start : {std::size_t(0), std::size_t(10), std::size_t(20), edge - 2}) {
            starts.push_back(start);
            plain.push_back(start);
        }
        c.step(starts, plain);
        ASSERT_EQ(starts.size(), plain.size()) << c.what;
        for (std::size_t i = 0; i < plain.size(); ++i)
            EXPECT_EQ(starts[i], plain[i]) << c.what << ", start " << i;
        for (const std::size_t pos :
             {std::size_t(0), std::size_t(15), edge - 2, edge - 1, edge, edge + 7, edge + 150, 3 * edge}) {
            const auto expected =
                static_cast<std::size_t>(std::upper_bound(plain.begin(), plain.end(), pos) - plain.begin());
            EXPECT_EQ(starts.UpperBound(pos), expected) << c.what << ", position " << pos;
        }
        starts.clear();
        starts.push_back(0);
        EXPECT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts.UpperBound(edge), 1u);
    }
}

TEST(TextBufferTest, LongestLineIsFoundOnAssign)
{
    TextBuffer buffer;
    buffer.Assign(u"ab\nabcd\n\nabc");
    EXPECT_EQ(buffer.LongestLineAtAssign(), 1u);
    buffer.Assign(u"");
    EXPECT_EQ(buffer.LongestLineAtAssign(), 0u);
}

// Applies an edit to the buffer and records it, as the pane does.
void Edit(TextBuffer& buffer, EditHistory& history, std::size_t pos, std::size_t count, std::u16string text,
          EditHistory::Kind kind)
{
    std::u16string removed = buffer.Text(pos, count);
    buffer.Erase(pos, count);
    buffer.Insert(pos, text);
    history.Record({pos, std::move(removed), std::move(text), kind});
}

TEST(EditHistoryTest, RunsOfTypingAndDeletingAreOneStep)
{
    using K = EditHistory::Kind;
    TextBuffer buffer;
    EditHistory history;
    buffer.Assign(u"0123456789");
    for (char16_t c : std::u16string(u"abc")) // typed at 5, one after the other
        Edit(buffer, history, 5 + (c - u'a'), 0, std::u16string(1, c), K::Typing);
    EXPECT_EQ(buffer.View(), u"01234abc56789");
    EXPECT_EQ(history.Undo(buffer), 5u);
    EXPECT_EQ(buffer.View(), u"0123456789");
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.Redo(buffer), 8u);
    EXPECT_EQ(buffer.View(), u"01234abc56789");

    // backspaces, then deletes forward: two steps
    history.Seal();
    Edit(buffer, history, 7, 1, u"", K::Deleting);
    Edit(buffer, history, 6, 1, u"", K::Deleting);
    history.Seal();
    Edit(buffer, history, 5, 1, u"", K::Deleting);
    Edit(buffer, history, 5, 1, u"", K::Deleting);
    EXPECT_EQ(buffer.View(), u"012346789");
    EXPECT_EQ(history.Undo(buffer), 7u);
    EXPECT_EQ(buffer.View(), u"01234a56789");
    EXPECT_EQ(history.Undo(buffer), 8u);
    EXPECT_EQ(buffer.View(), u"01234abc56789");
}

TEST(EditHistoryTest, SealedOrOtherEditsStartNewSteps)
{
    using K = EditHistory::Kind;
    TextBuffer buffer;
    EditHistory history;
    Edit(buffer, history, 0, 0, u"a", K::Typing);
    history.Seal(); // the caret moved
    Edit(buffer, history, 1, 0, u"b", K::Typing);
    Edit(buffer, history, 2, 0, u"PASTE", K::Other);
    Edit(buffer, history, 7, 0, u"c", K::Typing);
    EXPECT_EQ(buffer.View(), u"abPASTEc");
    history.Undo(buffer);
    EXPECT_EQ(buffer.View(), u"abPASTE");
    history.Undo(buffer);
    EXPECT_EQ(buffer.View(), u"ab");
    history.Undo(buffer);
    EXPECT_EQ(buffer.View(), u"a");
    // a new edit after an undo drops what could have been redone
    Edit(buffer, history, 1, 0, u"z", K::Typing);
    EXPECT_FALSE(history.CanRedo());
    history.Undo(buffer);
    history.Undo(buffer);
    EXPECT_EQ(buffer.View(), u"");
    EXPECT_FALSE(history.CanUndo());
}

TEST(TextBufferTest, LineBreaksBecomeLf)
{
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},     {u"a\r\nb", u"a\nb"}, {u"a\rb", u"a\nb"}, {u"a\r\r\nb", u"a\n\nb"},
        {u"\r", u"\n"}, {u"\n\r", u"\n\n"},   {u"a\r\n", u"a\n"}, {u"x\ny", u"x\ny"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(core::WithLfBreaks(in), out);
}

TEST(TextDocumentTest, EveryReplaceIsOneUndoStep)
{
    using K = core::TextDocument::Kind;
    core::TextDocument doc;
    doc.Assign(u"one\ntwo");
    EXPECT_FALSE(doc.CanUndo());
    for (char16_t c : std::u16string(u"xy")) // typed, one run
        doc.Replace(doc.Buffer().Size(), 0, std::u16string(1, c), K::Typing);
    const core::TextDocument::Change cleared = doc.Replace(0, doc.Buffer().Size(), u""); // the pane emptied
    EXPECT_TRUE(cleared.linesMoved);
    EXPECT_EQ(cleared.caret, 0u);
    EXPECT_EQ(doc.View(), u"");
    EXPECT_EQ(doc.Buffer().LineCount(), 1u);
    EXPECT_EQ(doc.Undo().caret, 9u);
    EXPECT_EQ(doc.View(), u"one\ntwoxy");
    EXPECT_EQ(doc.Buffer().LineCount(), 2u);
    doc.Undo();
    EXPECT_EQ(doc.View(), u"one\ntwo");
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(doc.Redo().caret, 9u);
    EXPECT_EQ(doc.Redo().caret, 0u);
    EXPECT_EQ(doc.View(), u"");

    // a text taken over and cleared before any edit comes back whole too
    doc.Assign(std::u16string(100000, u'z'));
    doc.Replace(0, 100000, u"new");
    doc.Undo();
    EXPECT_EQ(doc.View(), std::u16string(100000, u'z'));

    // an edit within one line moves no lines; nothing to replace changes nothing
    doc.Assign(u"ab\ncd");
    const core::TextDocument::Change inLine = doc.Replace(4, 1, u"X");
    EXPECT_EQ(inLine.firstLine, 1u);
    EXPECT_FALSE(inLine.linesMoved);
    doc.Replace(1, 0, u"");
    doc.Undo();
    EXPECT_EQ(doc.View(), u"ab\ncd");
    EXPECT_FALSE(doc.CanUndo());
}

// Caret stops, Backspace and Delete over grapheme clusters. Each case: a text, and the caret
// positions stepping right from 0 to its end (each step left goes back the same way).
TEST(GraphemeTest, CaretStepsOverWholeClusters)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::size_t> stops;
    };
    const Case cases[] = {
        {"plain letters", u"ab", {0, 1, 2}},
        {"combining acute", u"e\u0301x", {0, 2, 3}},
        {"two combining marks", u"a\u0308\u0301b", {0, 3, 4}},
        {"pair of surrogates", u"a\U0001F600b", {0, 1, 3, 4}},
        {"emoji with skin tone", u"\U0001F44D\U0001F3FDa", {0, 4, 5}},
        {"family joined by ZWJ", u"\U0001F468\u200D\U0001F469\u200D\U0001F467!", {0, 8, 9}},
        {"two flags", u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", {0, 4, 8}},
        {"keycap", u"1\uFE0F\u20E3 ", {0, 3, 4}},
        {"Hangul syllable of jamo", u"\u1100\u1161\u11A8\uAC00", {0, 3, 4}},
        {"a line break between", u"e\u0301\nb", {0, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBuffer buffer;
        buffer.Assign(c.text);
        for (std::size_t i = 0; i + 1 < c.stops.size(); ++i) {
            EXPECT_EQ(core::NextCursor(buffer, c.stops[i]), c.stops[i + 1]);
            EXPECT_EQ(core::PreviousCursor(buffer, c.stops[i + 1]), c.stops[i]);
            for (std::size_t inside = c.stops[i] + 1; inside < c.stops[i + 1]; ++inside)
                EXPECT_EQ(core::CursorAtOrBefore(buffer, inside), c.stops[i]) << inside;
            EXPECT_EQ(core::CursorAtOrBefore(buffer, c.stops[i]), c.stops[i]);
        }
        EXPECT_EQ(core::NextCursor(buffer, c.text.size()), c.text.size());
        EXPECT_EQ(core::PreviousCursor(buffer, 0), 0u);

        // the same in the middle of a line of 10,000 characters
        TextBuffer longLine;
        const std::u16string before(5000, u'x');
        longLine.Assign(before + c.text + std::u16string(5000, u'y'));
        for (std::size_t i = 0; i + 1 < c.stops.size(); ++i) {
            if (c.text[c.stops[i]] == u'\n' || (c.stops[i] > 0 && c.text[c.stops[i] - 1] == u'\n'))
                continue;
            EXPECT_EQ(core::NextCursor(longLine, 5000 + c.stops[i]), 5000 + c.stops[i + 1]);
            EXPECT_EQ(core::PreviousCursor(longLine, 5000 + c.stops[i + 1]), 5000 + c.stops[i]);
        }
    }
}

// Backspace takes the whole cluster before the caret, except that a letter with combining
// marks loses only its last mark.
TEST(GraphemeTest, BackspaceStart)
{
    const std::pair<std::u16string, std::size_t> cases[] = {
        {u"ab", 1},
        {u"e\u0301", 1},                                    // the accent alone
        {u"a\u0308\u0301", 2},                              // the last of two
        {u"a\U0001D167", 1},                                // a mark outside the BMP, as a pair
        {u"x\U0001F600", 1},                                // an emoji whole
        {u"\U0001F44D\U0001F3FD", 0},                       // with its skin tone
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467", 0}, // a ZWJ family
        {u"\U0001F1E9\U0001F1EA", 0},                       // a flag
        {u"1\uFE0F\u20E3", 0},                              // a keycap
        {u"\u2764\uFE0F", 0},                               // a variation selector is no accent
        {u"\u1100\u1161\u11A8", 0},                         // a syllable of jamo
        {u"a\n", 1},
    };
    for (const auto& [text, start] : cases) {
        TextBuffer buffer;
        buffer.Assign(text);
        EXPECT_EQ(core::BackspaceStart(buffer, text.size()), start) << QString::fromStdU16String(text).toStdString();
    }
}

// Block edits (copied lines) keep an ASCII text in one byte a character while what they put in
// is ASCII, and answer as a plain string does; a copy takes the line index along.
TEST(TextBufferTest, BlockEditsKeepAsciiText)
{
    std::mt19937 rng(11);
    const std::u16string alphabet = u"ab\n\n x";
    for (int round = 0; round < 10; ++round) {
        std::string bytes;
        for (int i = rng() % 300; i > 0; --i)
            bytes += static_cast<char>(alphabet[rng() % alphabet.size()]);
        std::u16string model(bytes.begin(), bytes.end());
        TextBuffer buffer;
        buffer.AssignAscii(Block(bytes), bytes.size());
        for (int step = 0; step < 60; ++step) {
            const std::size_t pos = rng() % (model.size() + 1);
            const std::size_t count = std::min<std::size_t>(rng() % 12, model.size() - pos);
            std::u16string text;
            for (int i = rng() % 10; i > 0; --i)
                text += alphabet[rng() % alphabet.size()];
            buffer.ReplaceKeepingAscii(pos, count, text);
            model.replace(pos, count, text);
            ASSERT_TRUE(buffer.IsAscii());
            TextBuffer copy;
            copy.CopyFrom(buffer);
            EXPECT_TRUE(copy.IsAscii());
            ExpectSame(copy, model);
        }
        buffer.ReplaceKeepingAscii(0, 1, u"\u00e9"); // not ASCII: the text becomes UTF-16
        model.replace(0, std::min<std::size_t>(1, model.size()), u"\u00e9");
        EXPECT_FALSE(buffer.IsAscii());
        TextBuffer copy;
        copy.CopyFrom(buffer);
        ExpectSame(copy, model);
        ExpectSame(buffer, model);
        ASSERT_FALSE(testing::Test::HasFailure()) << "round " << round;
    }
}

// Two buffers exchange their texts whole: short ones (kept inside the string), long ones, ASCII
// and UTF-16, edited (with a gap) or not; both go on answering and taking edits.
TEST(TextBufferTest, SwapExchangesTextsWithTheirLineIndexes)
{
    auto make = [](int kind) {
        TextBuffer b;
        switch (kind) {
        case 0:
            b.Assign(u"ab\nc");
            break;
        case 1:
            b.Assign(std::u16string(5000, u'x') + u"\n\u00e9\n");
            break;
        case 2:
            b.AssignAscii(Block("one\ntwo\n"), 8);
            break;
        default:
            b.Assign(u"gap\n");
            b.Insert(1, u"\nedited");
        }
        return b;
    };
    auto model = [](int kind) -> std::u16string {
        switch (kind) {
        case 0:
            return u"ab\nc";
        case 1:
            return std::u16string(5000, u'x') + u"\n\u00e9\n";
        case 2:
            return u"one\ntwo\n";
        default:
            return u"g\neditedap\n";
        }
    };
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
            SCOPED_TRACE(testing::Message() << a << " " << b);
            TextBuffer x = make(a), y = make(b);
            x.Swap(y);
            EXPECT_EQ(x.IsAscii(), b == 2);
            ExpectSame(x, model(b));
            ExpectSame(y, model(a));
            x.Insert(0, u"+\n");
            ExpectSame(x, u"+\n" + model(b));
        }
}

// A whole text taken over as a step: Undo brings the text before back (and the steps before it
// go on undoing), Redo the new one; nothing is copied, so an ASCII text stays one.
TEST(TextDocumentTest, AWholeTextTakenOverIsOneStep)
{
    for (const bool forget : {false, true}) {
        SCOPED_TRACE(forget);
        core::TextDocument doc;
        doc.Assign(u"old");
        doc.Replace(3, 0, u"!", EditHistory::Kind::Typing);
        auto text = std::make_shared<TextBuffer>();
        text->AssignAscii(Block("new\nfile\n"), 9);
        const core::TextDocument::Change change = doc.AssignAsStep(text, forget);
        EXPECT_TRUE(change.wholeText);
        EXPECT_EQ(doc.Buffer().Text(0, doc.Buffer().Size()), u"new\nfile\n");
        EXPECT_TRUE(doc.Buffer().IsAscii());
        EXPECT_EQ(text->Text(0, text->Size()), u"old!"); // the old text, as it was
        EXPECT_TRUE(doc.Undo().wholeText);
        EXPECT_EQ(doc.Buffer().Text(0, doc.Buffer().Size()), u"old!");
        EXPECT_EQ(doc.CanUndo(), !forget);
        doc.Undo();
        EXPECT_EQ(doc.Buffer().Text(0, doc.Buffer().Size()), forget ? u"old!" : u"old");
        doc.Redo();
        if (!forget)
            doc.Redo();
        EXPECT_EQ(doc.Buffer().Text(0, doc.Buffer().Size()), u"new\nfile\n");
        EXPECT_TRUE(doc.Buffer().IsAscii());
        EXPECT_EQ(doc.Buffer().LineCount(), 3u);
        // a block edit and its undo keep it so
        doc.Replace(0, 3, u"NEW", EditHistory::Kind::Block);
        EXPECT_TRUE(doc.Buffer().IsAscii());
        doc.Undo();
        EXPECT_TRUE(doc.Buffer().IsAscii());
        EXPECT_EQ(doc.Buffer().Text(0, doc.Buffer().Size()), u"new\nfile\n");
    }
}

} // namespace
