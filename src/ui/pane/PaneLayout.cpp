/*
 * Turns positions in the text into pixels and back, and prepares the text layouts that the pane
 * paints. Ordinary lines are laid out whole and answered from that layout; long ones combine a
 * layout of the part in view with prefix sums of character advances, which also place positions
 * outside that part. Both caches are keyed by line number and filled from const methods on demand.
 * They hold only as long as the text does: an edit is announced with Replacing while the old text
 * is still there and closed with Edited once it has changed.
 */
#include "PaneLayout.h"

#include "ui/GlyphAdvance.h"

#include "core/editing/TextDocument.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t MaxLayouts = 1024; // laid-out lines kept for repainting
constexpr char16_t NulMark = 0x2400;     // SYMBOL FOR NULL, in the NUL's place

QString ToQString(std::u16string_view s)
{
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

} // namespace

TPaneLayout::TPaneLayout(const core::TextBuffer& text) : FText(text)
{
    // Also sizes the advance table, which Advance indexes without a check.
    SetFont(FFont);
}

TPaneLayout::~TPaneLayout() = default;

void TPaneLayout::SetFont(const QFont& font)
{
    FFont = font;
    // Rounded up to whole pixels, so that rows placed at multiples of it start on a pixel.
    FLineHeight = std::ceil(QFontMetricsF(font).height());
    // One entry for each of the 65536 values a char16_t can have; -1 means not measured yet.
    FAdvances.assign(0x10000, -1);
    Clear();
}

void TPaneLayout::Clear()
{
    FLayouts.clear();
    FLongLines.clear();
}

void TPaneLayout::SetMarkColor(const QColor& color)
{
    FMarkColor = color;
    Clear();
}

qreal TPaneLayout::Advance(char16_t c) const
{
    if (c == u'\0')
        c = NulMark; // drawn as its mark
    // A reference into the table, so the width measured below is stored for the next call.
    qreal& a = FAdvances[c];
    if (a < 0)
        a = GlyphAdvance(QFontMetricsF(FFont), c);
    return a;
}

qreal TPaneLayout::NextX(qreal x, char16_t c) const
{
    // A tab that starts on a stop goes a full stop further: from x = 80 to 160, and from x = 100
    // also to 160.
    return c == u'\t' ? (std::floor(x / TabStop) + 1) * TabStop : x + Advance(c);
}

qreal TPaneLayout::Width(std::u16string_view text) const
{
    // Without a starting x the real width of a tab is unknown, so half a stop (40 pixels) stands
    // for it. This sum is good for estimates, not for placing characters.
    qreal x = 0;
    for (const char16_t c : text)
        x += c == u'\t' ? TabStop / 2 : Advance(c);
    return x;
}

TPaneLayout::LongLine& TPaneLayout::LongLineUpTo(std::size_t line, std::size_t chunk) const
{
    LongLine& widths = FLongLines[line];
    const std::size_t start = FText.LineStart(line), length = FText.LineLength(line);
    char16_t units[Chunk];
    // chunkX[k] is the x of column k * 256. The loop adds entries until the one asked for exists
    // or the line ends, so a chunk of std::size_t(-1) measures the line to its end.
    while (!widths.complete && widths.chunkX.size() <= chunk) {
        if (widths.chunkX.empty()) {
            widths.chunkX.push_back(0);
            continue;
        }
        // The newest entry tells where measuring goes on. Replacing drops the entries behind an
        // edit, so from does not pass the new end of the line and the subtraction cannot wrap.
        const std::size_t from = (widths.chunkX.size() - 1) * Chunk, n = std::min(Chunk, length - from);
        FText.Copy(start + from, n, units);
        qreal x = widths.chunkX.back();
        for (std::size_t k = 0; k < n; ++k)
            x = NextX(x, units[k]);
        // The last piece sets the width and adds no entry. A line of 2304 units gets entries 0 to
        // 8 and none for column 2304, so callers must handle the end of the line before they
        // index.
        if (from + n >= length) {
            widths.width = x;
            widths.complete = true;
        } else {
            widths.chunkX.push_back(x);
        }
    }
    return widths;
}

TPaneLayout::LongLine& TPaneLayout::LongLineUpToX(std::size_t line, qreal x) const
{
    // Asking for chunk 0 makes sure that there is an entry for back() to read.
    LongLine& widths = LongLineUpTo(line, 0);
    // Goes on by one chunk per turn until the last known start lies beyond x, so the chunk that
    // holds x has a known start on both sides or is the line's last.
    while (!widths.complete && widths.chunkX.back() <= x)
        LongLineUpTo(line, widths.chunkX.size());
    return widths;
}

void TPaneLayout::Replacing(std::size_t pos, std::size_t count, std::u16string_view text)
{
    // Runs before the buffer changes, because the old line, its length and the text to be removed
    // are read here.
    const std::size_t line = FText.LineOf(pos);
    if (!IsLong(line) || pos + count > FText.LineEnd(line) || text.find(u'\n') != text.npos)
        return; // lines that move are measured again
    const auto found = FLongLines.find(line);
    if (found == FLongLines.end())
        return;
    // x at the start of a chunk depends only on what lies before it
    LongLine& widths = found->second;
    const std::size_t column = pos - FText.LineStart(line);
    // Keeps the starts up to the chunk the edit falls in: for column 700 these are the three
    // entries for columns 0, 256 and 512. Later ones would be off by the width of the edit.
    widths.chunkX.resize(std::min(widths.chunkX.size(), column / Chunk + 1));
    widths.width += Width(text) - Width(FText.Text(pos, count));
    widths.complete = false;
}

void TPaneLayout::Edited(std::size_t firstLine, bool linesMoved)
{
    // The caches go by line number, so once lines have moved the entries below the edit would
    // describe other lines.
    if (linesMoved) {
        Clear();
        return;
    }
    FLayouts.erase(firstLine);
    if (!IsLong(firstLine))
        FLongLines.erase(firstLine); // a long line keeps what it measured before the edit
}

void TPaneLayout::SetPreedit(std::size_t pos, const QString& text, const QList<QTextLayout::FormatRange>& formats)
{
    // The line that held the old composition must be found before FPreeditPos is overwritten; it
    // is laid out again without the composed text, and the new line with it.
    if (!FPreedit.isEmpty())
        FLayouts.erase(FText.LineOf(FPreeditPos));
    FPreedit = text;
    FPreeditPos = pos;
    FPreeditFormats = formats;
    if (!FPreedit.isEmpty())
        FLayouts.erase(FText.LineOf(FPreeditPos));
}

qreal TPaneLayout::LongLineX(std::size_t line, std::size_t column) const
{
    // The end of the line may have no entry in chunkX, so it is answered by the full width.
    if (column >= FText.LineLength(line))
        return LongLineUpTo(line, std::size_t(-1)).width; // measured to the end
    const LongLine& widths = LongLineUpTo(line, column / Chunk);
    const std::size_t start = FText.LineStart(line);
    // From the nearest measured start at most 255 characters are added: column 600 begins with the
    // entry for 512 and walks 88 units.
    qreal x = widths.chunkX[column / Chunk];
    for (std::size_t i = column / Chunk * Chunk; i < column; ++i)
        x = NextX(x, FText.At(start + i));
    return x;
}

std::size_t TPaneLayout::LongLineColumnAt(std::size_t line, qreal x) const
{
    if (x <= 0)
        return 0;
    const LongLine& widths = LongLineUpToX(line, x);
    const std::size_t start = FText.LineStart(line), length = FText.LineLength(line);
    if (widths.complete && x >= widths.width)
        return length;
    // The last chunk that starts at or before x. The first entry is 0 and x is above 0 here, so
    // the result is not negative.
    const auto chunk = std::upper_bound(widths.chunkX.begin(), widths.chunkX.end(), x) - widths.chunkX.begin() - 1;
    std::size_t i = static_cast<std::size_t>(chunk) * Chunk;
    qreal left = widths.chunkX[static_cast<std::size_t>(chunk)];
    for (; i < length; ++i) {
        const qreal right = NextX(left, FText.At(start + i));
        // The nearer edge of the character wins, and an x exactly in its middle goes to the right
        // edge.
        if (right > x)
            return x - left < right - x ? i : i + 1; // the caller keeps clusters whole
        left = right;
    }
    return length;
}

const TPaneLayout::LineLayout& TPaneLayout::Layout(std::size_t line, qreal left, qreal right) const
{
    auto found = FLayouts.find(line);
    const bool isLong = IsLong(line);
    const std::size_t lineStart = FText.LineStart(line), lineLength = FText.LineLength(line);
    if (found != FLayouts.end()) {
        const LineLayout& l = found->second;
        if (!isLong || (l.x <= left &&
                        (l.start + l.length == lineLength || l.x + l.layout->lineAt(0).naturalTextWidth() >= right)))
            return found->second;
    }
    // The cache is emptied as a whole when full. A reference returned earlier dies with it, so
    // callers must not keep one across another call that may lay out a line.
    if (FLayouts.size() >= MaxLayouts)
        FLayouts.clear();
    // This may be the old entry of a long line that was laid out around another place, so each
    // field is set again below.
    LineLayout& l = FLayouts[line];
    if (isLong) {
        // a screen's width either side, so that short scrolls reuse it; never a cluster cut
        const qreal margin = std::max<qreal>(FViewWidth, 200);
        std::size_t a = LongLineColumnAt(line, left - margin);
        // LongLineColumnAt gives the nearest boundary, which can lie just left of x; one unit more
        // covers the character there.
        std::size_t b = std::min(lineLength, LongLineColumnAt(line, right + margin) + 1);
        a = core::CursorAtOrBefore(FText, lineStart + a) - lineStart;
        // An end inside a cluster moves forward to the next boundary, as the start moved back, so
        // the part only grows.
        if (b < lineLength && core::CursorAtOrBefore(FText, lineStart + b) != lineStart + b)
            b = core::NextCursor(FText, lineStart + b) - lineStart;
        l.start = a;
        l.length = b - a;
        l.x = LongLineX(line, a);
    } else {
        l.start = 0;
        l.length = lineLength;
        l.x = 0;
    }
    QString part = ToQString(FText.Text(lineStart + l.start, l.length));
    // a NUL is an ordinary character, shown by its mark in a quiet colour
    QList<QTextLayout::FormatRange> marks;
    // Neighbouring NULs share one range: in a, NUL, NUL, b the mark starts at 1 and has length 2.
    // The text keeps its length, so columns still match the buffer.
    for (qsizetype i = part.indexOf(QChar(u'\0')); i >= 0; i = part.indexOf(QChar(u'\0'), i + 1)) {
        part[i] = QChar(NulMark);
        if (!marks.isEmpty() && marks.back().start + marks.back().length == i) {
            ++marks.back().length;
            continue;
        }
        QTextLayout::FormatRange mark;
        mark.start = static_cast<int>(i);
        mark.length = 1;
        mark.format.setForeground(FMarkColor);
        marks.append(mark);
    }
    l.layout = std::make_unique<QTextLayout>(part, FFont);
    l.preeditAt = -1;
    // Both ends of the part count as inside, so a composition at the end of a line is drawn too.
    if (!FPreedit.isEmpty() && FText.LineOf(FPreeditPos) == line && FPreeditPos >= lineStart + l.start &&
        FPreeditPos <= lineStart + l.start + l.length) {
        l.preeditAt = static_cast<int>(FPreeditPos - lineStart - l.start);
        l.layout->setPreeditArea(l.preeditAt, FPreedit);
        for (QTextLayout::FormatRange& m : marks)
            if (m.start >= l.preeditAt)
                m.start += static_cast<int>(FPreedit.size()); // the marks stay on their characters
        // The input method counts from the start of its own text, the layout from the start of the
        // part.
        for (QTextLayout::FormatRange f : FPreeditFormats) {
            f.start += l.preeditAt;
            marks.append(f);
        }
    }
    if (!marks.isEmpty())
        l.layout->setFormats(marks);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(TabStop);
    if (isLong) {
        // the part starts at l.x within its line: its tab stops are the line's, moved by that
        QList<QTextOption::Tab> stops;
        // For a part that starts at x = 100 the line's next stop is 160, so the first stop in the
        // part is 60, followed by 140 and 220.
        const qreal first = NextX(l.x, u'\t') - l.x;
        const qreal width = LongLineX(line, l.start + l.length) - l.x;
        for (qreal stop = first; stop <= width + TabStop; stop += TabStop)
            stops.append(QTextOption::Tab(stop, QTextOption::LeftTab));
        option.setTabs(stops);
    }
    l.layout->setTextOption(option);
    l.layout->setCacheEnabled(true);
    l.layout->beginLayout();
    // With wrapping off the whole part goes into this one line, which is why the other methods
    // read lineAt(0).
    QTextLine textLine = l.layout->createLine();
    textLine.setLineWidth(1e6);
    textLine.setPosition(QPointF(0, 0));
    l.layout->endLayout();
    return l;
}

qreal TPaneLayout::LineWidth(std::size_t line) const
{
    // A long line that has an entry answers with the stored width, so an edit in it does not cost
    // a walk to its end.
    if (IsLong(line)) {
        const auto found = FLongLines.find(line);
        return found != FLongLines.end() ? found->second.width : LongLineUpTo(line, std::size_t(-1)).width;
    }
    return Layout(line, 0, 0).layout->lineAt(0).naturalTextWidth();
}

int TPaneLayout::LayoutColumn(const LineLayout& l, std::size_t column) const
{
    // A column at the composition itself maps to the place before it. With three composed units at
    // 5, column 5 stays 5 and column 6 becomes 9.
    int c = static_cast<int>(column - l.start);
    if (l.preeditAt >= 0 && c > l.preeditAt)
        c += static_cast<int>(FPreedit.size());
    return c;
}

// The way back from LayoutColumn: with three composed units at 5, layout column 9 gives 6, while 6
// and 7 lie inside the composition and give 5.
std::size_t TPaneLayout::TextColumn(const LineLayout& l, int layoutColumn) const
{
    if (l.preeditAt >= 0 && layoutColumn > l.preeditAt)
        layoutColumn = std::max(l.preeditAt, layoutColumn - static_cast<int>(FPreedit.size()));
    return l.start + static_cast<std::size_t>(layoutColumn);
}

qreal TPaneLayout::XOf(std::size_t pos, int preeditOffset) const
{
    const std::size_t line = FText.LineOf(pos), column = pos - FText.LineStart(line);
    const LineLayout* l = nullptr;
    if (!IsLong(line)) {
        l = &Layout(line, 0, 0);
    } else {
        auto found = FLayouts.find(line);
        const bool composing = !FPreedit.isEmpty() && FText.LineOf(FPreeditPos) == line;
        // Prefix widths know nothing of composed text, so a long line with a composition needs a
        // layout that covers the column.
        if (composing && (found == FLayouts.end() || column < found->second.start ||
                          column > found->second.start + found->second.length)) {
            // the composition is drawn only where the line is laid out: lay out around it
            const qreal x = LongLineX(line, column);
            Layout(line, x, x);
            // Layout may have emptied the cache or added the line, so the old iterator cannot be
            // used.
            found = FLayouts.find(line);
        }
        if (found != FLayouts.end() && column >= found->second.start &&
            column <= found->second.start + found->second.length)
            l = &found->second;
    }
    if (!l)
        return LongLineX(line, column);
    int c = LayoutColumn(*l, column);
    if (preeditOffset > 0 && l->preeditAt >= 0 && pos == FPreeditPos)
        c += std::min(preeditOffset, static_cast<int>(FPreedit.size()));
    return l->x + l->layout->lineAt(0).cursorToX(c);
}

std::size_t TPaneLayout::PositionAt(std::size_t line, qreal x) const
{
    const std::size_t start = FText.LineStart(line);
    std::size_t pos = 0;
    const LineLayout* l = nullptr;
    if (!IsLong(line)) {
        l = &Layout(line, 0, 0);
    } else {
        const auto found = FLayouts.find(line);
        if (found != FLayouts.end() && x >= found->second.x &&
            x <= found->second.x + found->second.layout->lineAt(0).naturalTextWidth())
            l = &found->second;
    }
    // The layout or the prefix widths give a first guess, which the two walks below correct
    // against XOf.
    if (l)
        pos = start + TextColumn(*l, l->layout->lineAt(0).xToCursor(x - l->x));
    else
        pos = start + LongLineColumnAt(line, x);
    // The nearest caret stop: never inside a cluster. The layout's own answer can be off for a
    // cluster drawn as one glyph (a flag), so it is checked against the stops around it.
    const std::size_t end = FText.LineEnd(line);
    std::size_t p = core::CursorAtOrBefore(FText, pos);
    // Steps back while the guess lies right of x. The limit of 64 bounds the work where x does not
    // grow steadily with the position, as in text of mixed direction.
    for (int steps = 0; p > start && XOf(p) > x && steps < 64; ++steps)
        p = core::PreviousCursor(FText, p);
    for (int steps = 0; p < end && steps < 64; ++steps) {
        const std::size_t next = core::NextCursor(FText, p);
        // The first stop beyond x ends the walk; x now lies between p and next, and the nearer one
        // is taken, p when both are equally far.
        if (XOf(next) > x) {
            if (XOf(next) - x < x - XOf(p))
                p = next;
            break;
        }
        p = next;
    }
    return p;
}
