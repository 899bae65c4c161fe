/*
 * Measures lines piece by piece, so that a place in a very long line can be found without walking
 * all of it. For each line it keeps points, each pairing a UTF-16 position, and for UTF-8 its
 * byte, with an x; MeasureNext adds them as far as a question needs. X and PositionAt search for
 * the nearest point before their goal and walk on from there with a UnitReader. The strip methods
 * build on both to divide a line into parts of equal width. Advances and points belong to the
 * current font, so SetFont discards them, and even const methods fill these caches.
 */
#include "LinePieces.h"

#include "ui/GlyphAdvance.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Reads a line's UTF-16 units forward from where a character starts.
class UnitReader {
public:
    // Keeps a reference to the line, which must outlive the reader. In UTF-8 the start has to be
    // the first byte of a character.
    UnitReader(const TLineData& line, std::size_t at) : FLine(line), FAt(at) {}
    bool AtEnd() const { return FLow == 0 && FAt >= FLine.StoredSize(); }
    bool InsidePair() const { return FLow != 0; }
    std::size_t At() const { return FAt; } // the next character's unit (UTF-16) or byte (UTF-8)
    // Must not be called at the end. A UTF-8 character beyond U+FFFF comes out as two units over
    // two calls, the second held in FLow: F0 9F 98 80 decodes to 1F600 and gives D83D, then DE00.
    char16_t Next()
    {
        if (FLow != 0) {
            const char16_t low = FLow;
            FLow = 0;
            return low;
        }
        if (!FLine.isUtf8)
            return FLine.utf16[FAt++];
        const auto* s = reinterpret_cast<const unsigned char*>(FLine.utf8.data());
        const std::size_t n = FLine.utf8.size();
        const unsigned b = s[FAt];
        if (b < 0x80) {
            ++FAt;
            return static_cast<char16_t>(b);
        }
        // Bytes missing at the end of the line count as 0, so a character cut short is never read
        // past the text.
        auto more = [&](std::size_t i) -> char32_t { return FAt + i < n ? (s[FAt + i] & 0x3Fu) : 0u; };
        // Stays in place for a stray continuation byte (80 to BF), which is passed over alone as
        // one replacement character.
        char32_t c = 0xFFFD;
        std::size_t length = 1;
        if (b >= 0xF0) {
            c = ((b & 0x07u) << 18) | (more(1) << 12) | (more(2) << 6) | more(3);
            length = 4;
        } else if (b >= 0xE0) {
            c = ((b & 0x0Fu) << 12) | (more(1) << 6) | more(2);
            length = 3;
        } else if (b >= 0xC0) {
            c = ((b & 0x1Fu) << 6) | more(1);
            length = 2;
        }
        FAt = std::min(n, FAt + length);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            FLow = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            return static_cast<char16_t>(0xD800 + (c >> 10));
        }
        // A four-byte value above 10FFFF gets here too and becomes one replacement character.
        return static_cast<char16_t>(c > 0xFFFF ? 0xFFFD : c);
    }
    void Skip(std::size_t units)
    {
        for (; units > 0 && !AtEnd(); --units)
            Next();
    }

private:
    const TLineData& FLine;
    std::size_t FAt;
    char16_t FLow = 0;
};

// whether Chunk units from a point are printable ASCII alone (one byte a unit in UTF-8)
bool PrintableAscii(const TLineData& line, std::size_t at, std::size_t count)
{
    // Subtracting 0x20 maps 20 to 7E onto 0 to 5E. Smaller units wrap round to large values and 7F
    // gives 5F, so one comparison checks both ends. The caller makes sure that count units are
    // there.
    unsigned bad = 0;
    if (line.isUtf8) {
        const auto* s = reinterpret_cast<const unsigned char*>(line.utf8.data()) + at;
        for (std::size_t i = 0; i < count; ++i)
            bad |= static_cast<unsigned char>(s[i] - 0x20) >= 0x5F;
    } else {
        const char16_t* s = line.utf16.data() + at;
        for (std::size_t i = 0; i < count; ++i)
            bad |= static_cast<char16_t>(s[i] - 0x20) >= 0x5F;
    }
    return bad == 0;
}

} // namespace

// UTF-8 is converted into a string of its own, but for UTF-16 the string only borrows the line's
// storage and must not outlive it.
QString TLineData::ToString() const
{
    if (isUtf8)
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return QString::fromRawData(reinterpret_cast<const QChar*>(utf16.data()), static_cast<qsizetype>(utf16.size()));
}

TLinePieces::TLinePieces(const QFont& font)
{
    SetFont(font);
}

void TLinePieces::SetFont(const QFont& font)
{
    // The table is empty on the first call, which therefore always goes through, even if the font
    // equals the default one.
    if (font == FFont && !FAdvances.empty())
        return;
    FFont = font;
    FLines.clear();
    // One entry for each UTF-16 unit; -1 marks an advance not measured yet.
    FAdvances.assign(0x10000, -1);
    // whether the font, or one Qt falls back on, has a glyph for the picture of NUL
    QTextLayout probe(QString(QChar(0x2400)), font);
    probe.beginLayout();
    probe.createLine();
    probe.endLayout();
    FPictures = false;
    // Glyph index 0 is the font's sign for a missing glyph.
    for (const QGlyphRun& run : probe.glyphRuns())
        FPictures = FPictures || (!run.glyphIndexes().isEmpty() && run.glyphIndexes().front() != 0);
    const QFontMetricsF metrics(font);
    FTabStop = metrics.horizontalAdvance(u'x') * 8;
    FLineSpacing = metrics.height() + std::max<qreal>(metrics.leading(), 0);
    FAsciiAdvance = Advance(u'x');
    FUniformAscii = true;
    // The same range as PrintableAscii accepts, so that MeasureNext may multiply instead of adding
    // up single advances.
    for (char16_t c = 0x20; c < 0x7F; ++c)
        FUniformAscii = FUniformAscii && Advance(c) == FAsciiAdvance;
}

// Each control character is replaced by exactly one mark, so positions in the shown text and in
// the line agree. The positions are appended to controls in rising order, and text without
// controls is returned without a copy.
QString TLinePieces::ShownText(QString text, std::vector<int>* controls) const
{
    const qsizetype n = text.size();
    const QChar* data = text.constData();
    for (qsizetype i = 0; i < n; ++i)
        if (IsControl(data[i].unicode())) {
            QChar* writable = text.data(); // detaches a lent line once
            for (; i < n; ++i)
                if (IsControl(writable[i].unicode())) {
                    writable[i] = QChar(ControlMark(writable[i].unicode()));
                    if (controls)
                        controls->push_back(static_cast<int>(i));
                }
            break;
        }
    return text;
}

// Measured on first use and then read from the table. The two halves of a surrogate pair are
// separate entries.
qreal TLinePieces::Advance(char16_t c) const
{
    qreal& a = FAdvances[c];
    if (a < 0) {
        const QFontMetricsF metrics(FFont);
        if (c == u'\t')
            a = FTabStop / 2; // an estimate; NextX goes to the stop
        else if (IsControl(c))
            a = metrics.horizontalAdvance(QChar(ControlMark(c)));
        else
            a = GlyphAdvance(metrics, c);
    }
    return a;
}

qreal TLinePieces::NextX(qreal x, char16_t c) const
{
    // A tab goes to the next stop strictly right of x: with stops every 80, x = 30 gives 80 and x
    // = 80 gives 160. The tiny addition counts an x that rounding left just short of a stop as
    // being on it.
    return c == u'\t' ? (std::floor(x / FTabStop + 1e-9) + 1) * FTabStop : x + Advance(c);
}

// A line is known by the address of its text and its stored size, so the text must stay unchanged
// in its place while it is kept. A call for another line may empty the cache, so the reference
// must not be held across one.
TLinePieces::Measure& TLinePieces::MeasureOf(const TLineData& line) const
{
    const void* key = line.isUtf8 ? static_cast<const void*>(line.utf8.data()) : line.utf16.data();
    auto found = FLines.find(key);
    if (found != FLines.end() && found->second.size == line.StoredSize())
        return found->second;
    if (FLines.size() >= KeptLines)
        FLines.clear();
    Measure& m = FLines[key];
    m = Measure();
    m.size = line.StoredSize();
    // The point at the start means the list is never empty, which back() and the searches rely on.
    m.points.push_back(Point());
    if (line.StoredSize() == 0)
        m.complete = true;
    return m;
}

// Each call either adds one point or completes the line, so loops over it come to an end.
void TLinePieces::MeasureNext(const TLineData& line, Measure& m) const
{
    const Point from = m.points.back();
    qreal x = from.x, lastStart = from.x;
    std::size_t units = 0;
    const std::size_t stored = line.StoredSize();
    // printable ASCII: one unit a byte, all as wide when the font's are
    if (stored - (line.isUtf8 ? from.byte : from.unit) > Chunk &&
        PrintableAscii(line, line.isUtf8 ? from.byte : from.unit, Chunk)) {
        if (FUniformAscii) {
            x += static_cast<qreal>(Chunk) * FAsciiAdvance;
        } else {
            const char* bytes = line.utf8.data() + from.byte;
            const char16_t* wide = line.utf16.data() + from.unit;
            for (std::size_t i = 0; i < Chunk; ++i)
                x += Advance(line.isUtf8 ? static_cast<char16_t>(bytes[i]) : wide[i]);
        }
        m.points.push_back({from.unit + Chunk, line.isUtf8 ? from.byte + Chunk : 0, x});
        return;
    }
    UnitReader reader(line, line.isUtf8 ? from.byte : from.unit);
    // In UTF-8 the piece may grow by one unit to finish a pair, since a point's byte can only name
    // the start of a character.
    while (!reader.AtEnd() && (units < Chunk || reader.InsidePair())) {
        const char16_t c = reader.Next();
        const qreal next = NextX(x, c);
        // Units that add no width do not count as a start, so lastStartX belongs to the last
        // character that takes up room.
        if (next > x || c == u'\t')
            lastStart = x;
        x = next;
        ++units;
    }
    if (reader.AtEnd()) {
        m.complete = true;
        m.width = x;
        m.lastStartX = lastStart;
        m.length = from.unit + units;
    } else {
        m.points.push_back({from.unit + units, line.isUtf8 ? reader.At() : 0, x});
    }
}

const TLinePieces::Measure& TLinePieces::Complete(const TLineData& line) const
{
    Measure& m = MeasureOf(line);
    while (!m.complete)
        MeasureNext(line, m);
    return m;
}

std::size_t TLinePieces::Length(const TLineData& line) const
{
    // For UTF-16 the length is known at once; for UTF-8 the whole line has to be measured.
    return line.isUtf8 ? Complete(line).length : line.utf16.size();
}

qreal TLinePieces::Width(const TLineData& line) const
{
    return Complete(line).width;
}

// Measures no further than the position. With points at 0, 100 and 200, position 150 gives the one
// at 100 and so does 100 itself; a position past the end gives the last point.
const TLinePieces::Point& TLinePieces::PointAtOrBefore(const TLineData& line, std::size_t position) const
{
    Measure& m = MeasureOf(line);
    while (!m.complete && m.points.back().unit < position)
        MeasureNext(line, m);
    const auto after = std::upper_bound(m.points.begin(), m.points.end(), position,
                                        [](std::size_t p, const Point& point) { return p < point.unit; });
    return *(after - 1);
}

// A position past the end gives the width of the line.
qreal TLinePieces::X(const TLineData& line, std::size_t position) const
{
    const Point& point = PointAtOrBefore(line, position);
    UnitReader reader(line, line.isUtf8 ? point.byte : point.unit);
    qreal x = point.x;
    for (std::size_t i = point.unit; i < position && !reader.AtEnd(); ++i)
        x = NextX(x, reader.Next());
    return x;
}

// The first character that starts at or right of x. With characters 10 wide, x = 20 gives 2 and x
// = 25 gives 3; right of the last start it is the length.
std::size_t TLinePieces::PositionAt(const TLineData& line, qreal x) const
{
    if (x <= 0)
        return 0;
    Measure& m = MeasureOf(line);
    while (!m.complete && m.points.back().x < x)
        MeasureNext(line, m);
    if (m.complete && x > m.lastStartX)
        return m.length;
    // the last point left of x, then character by character
    const auto after =
        std::lower_bound(m.points.begin(), m.points.end(), x, [](const Point& point, qreal v) { return point.x < v; });
    // Takes a point strictly left of x where there is one, so that units around x are judged by
    // the walk below.
    const Point& point = *(after == m.points.begin() ? after : after - 1);
    UnitReader reader(line, line.isUtf8 ? point.byte : point.unit);
    std::size_t position = point.unit;
    qreal at = point.x;
    while (!reader.AtEnd()) {
        const char16_t c = reader.Next();
        const qreal next = NextX(at, c);
        // A unit without width is never returned, so it stays with the character before it.
        if ((next > at || c == u'\t') && at >= x)
            return position;
        at = next;
        ++position;
    }
    return position;
}

// Reads from the front and needs no measuring. The length counts UTF-16 units, so a cut can fall
// inside a surrogate pair.
QString TLinePieces::Head(const TLineData& line, std::size_t length)
{
    if (!line.isUtf8)
        return QString(reinterpret_cast<const QChar*>(line.utf16.data()),
                       static_cast<qsizetype>(std::min(length, line.utf16.size())));
    UnitReader reader(line, 0);
    QString text;
    text.reserve(static_cast<qsizetype>(std::min(length, line.utf8.size())));
    for (std::size_t i = 0; i < length && !reader.AtEnd(); ++i)
        text += QChar(reader.Next());
    return text;
}

QString TLinePieces::Text(const TLineData& line, std::size_t start, std::size_t length) const
{
    if (!line.isUtf8) {
        start = std::min(start, line.utf16.size());
        // start has been limited first, so the subtraction cannot wrap and a length reaching past
        // the end is cut off.
        length = std::min(length, line.utf16.size() - start);
        return QString(reinterpret_cast<const QChar*>(line.utf16.data() + start), static_cast<qsizetype>(length));
    }
    if (start == 0)
        return Head(line, length);
    const Point& point = PointAtOrBefore(line, start);
    UnitReader reader(line, point.byte);
    // The point can lie before start; the units between are decoded and dropped.
    reader.Skip(start - point.unit);
    QString text;
    text.reserve(static_cast<qsizetype>(std::min<std::size_t>(length, line.utf8.size())));
    for (std::size_t i = 0; i < length && !reader.AtEnd(); ++i)
        text += QChar(reader.Next());
    return text;
}

QTextOption TLinePieces::PieceOption(qreal x, qreal width) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(FTabStop);
    // the part starts at x within its line: its tab stops are the line's, moved by that
    QList<QTextOption::Tab> stops;
    // With stops every 80, a part starting at x = 100 has its first stop at 160 - 100 = 60, then
    // 140, 220 and so on, reaching up to one stop beyond its width.
    const qreal first = NextX(x, u'\t') - x;
    for (qreal stop = first; stop <= width + FTabStop; stop += FTabStop)
        stops.append(QTextOption::Tab(stop, QTextOption::LeftTab));
    option.setTabs(stops);
    return option;
}

// Counts by where the last character starts, not by where it ends: with strips of 100, a last
// start at 195 and a width of 205 make 2 strips, a last start at 200 makes 3. An empty line has
// one strip.
std::size_t TLinePieces::StripCount(const TLineData& line, qreal stripWidth) const
{
    const Measure& m = Complete(line);
    if (m.length == 0 || stripWidth <= 0)
        return 1;
    // the strips whose left edge (as StripStart takes it) is at or left of the last character
    return static_cast<std::size_t>(std::floor((m.lastStartX + 1e-6) / (stripWidth * (1 - 1e-9)))) + 1;
}

std::size_t TLinePieces::StripStart(const TLineData& line, qreal stripWidth, std::size_t strip) const
{
    // a hair left of the edge: a character that starts on it, as measured by adding widths, is in
    return strip == 0 ? 0 : PositionAt(line, static_cast<qreal>(strip) * stripWidth * (1 - 1e-9) - 1e-6);
}

std::size_t TLinePieces::StripOf(const TLineData& line, qreal stripWidth, std::size_t position) const
{
    if (stripWidth <= 0)
        return 0;
    // A first guess from x alone. The loops then move it until StripStart agrees, so that a
    // position is always given to the strip that holds it.
    auto strip = static_cast<std::size_t>(std::max<qreal>(0, std::floor(X(line, position) / stripWidth)));
    while (strip > 0 && StripStart(line, stripWidth, strip) > position)
        --strip;
    const std::size_t count = StripCount(line, stripWidth);
    while (strip + 1 < count && StripStart(line, stripWidth, strip + 1) <= position)
        ++strip;
    // The end of a line can lie beyond the last strip: in the case of width 205 and last start 195
    // the guess is 2, and this brings it back to 1.
    return std::min(strip, count - 1);
}
