#pragma once

#include <QFont>
#include <QString>
#include <QTextOption>

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

// A line of a compared text as the comparison keeps it, lent: UTF-16 code units, or the bytes of
// a UTF-8 text. Positions in a line are always UTF-16 code units.
struct TLineData {
    std::u16string_view utf16;
    std::string_view utf8;
    bool isUtf8 = false;

    std::size_t StoredSize() const { return isUtf8 ? utf8.size() : utf16.size(); }
    bool Empty() const { return StoredSize() == 0; }
    // the whole line as a string (a UTF-16 line lent without a copy)
    QString ToString() const;
};

// Where the parts of a long line lie in one font: x of a position and the position at an x,
// from widths measured every Chunk units as far as needed and kept per line, so that painting,
// wrapping, tool tips and find hand only the part of a line on screen to Qt's text engine. The
// widths are those the grid draws with: tab stops every eight widths of an 'x', a control
// character shown as its mark (ShownText). Lines up to LongUnits are laid out whole.
class TLinePieces {
public:
    static constexpr std::size_t LongUnits = 2048; // longer lines are taken in pieces
    static constexpr std::size_t Chunk = 1024;     // widths kept every this many units
    static constexpr std::size_t KeptLines = 64;   // measured lines kept

    explicit TLinePieces(const QFont& font = QFont());
    // forgets what was measured when the font is another
    void SetFont(const QFont& font);
    const QFont& Font() const { return FFont; }
    void Clear() { FLines.clear(); }

    static bool IsLong(const TLineData& line) { return line.StoredSize() > LongUnits; }
    // a control character: C0 but the tab, and DEL
    static bool IsControl(char16_t c) { return (c < 0x20 && c != u'\t') || c == 0x7F; }
    // what stands for a control character: its control picture (U+2400 and on) when a font of
    // the system draws one, else a quiet box (U+25AF); one unit for one, so the positions of
    // every character stay where they were
    char16_t ControlMark(char16_t c) const
    {
        return FPictures ? (c == 0x7F ? char16_t(0x2421) : char16_t(0x2400 + c)) : char16_t(0x25AF);
    }
    // the text with its control characters as their marks; where they are in controls when given
    QString ShownText(QString text, std::vector<int>* controls = nullptr) const;

    qreal TabStop() const { return FTabStop; }
    qreal LineSpacing() const { return FLineSpacing; }
    // x after c when it starts at x
    qreal NextX(qreal x, char16_t c) const;

    std::size_t Length(const TLineData& line) const; // in UTF-16 units
    qreal Width(const TLineData& line) const;
    qreal X(const TLineData& line, std::size_t position) const;
    // the first position that starts a character at or right of x; the length past the end
    std::size_t PositionAt(const TLineData& line, qreal x) const;
    // the first length units of a line (no font needed)
    static QString Head(const TLineData& line, std::size_t length);
    // units [start, start + length) of a line
    QString Text(const TLineData& line, std::size_t start, std::size_t length) const;
    // the option that lays a part starting at x out with the tab stops of its whole line
    QTextOption PieceOption(qreal x, qreal width) const;

    // The line wrapped without a layout of it: cut into strips of stripWidth pixels of its
    // unwrapped width, strip k holding the characters that start in [k, k + 1) * stripWidth.
    // Every strip is narrower than stripWidth plus one character.
    std::size_t StripCount(const TLineData& line, qreal stripWidth) const;
    std::size_t StripStart(const TLineData& line, qreal stripWidth, std::size_t strip) const;
    std::size_t StripOf(const TLineData& line, qreal stripWidth, std::size_t position) const;

private:
    struct Point {
        std::size_t unit = 0, byte = 0; // byte: of a UTF-8 line, where the unit's character starts
        qreal x = 0;
    };
    struct Measure {
        std::size_t size = 0;      // the line's stored size (a check of the key)
        std::vector<Point> points; // one every Chunk units or so, never inside a surrogate pair
        bool complete = false;
        qreal width = 0, lastStartX = 0; // known once complete
        std::size_t length = 0;
    };

    qreal Advance(char16_t c) const;
    Measure& MeasureOf(const TLineData& line) const;
    void MeasureNext(const TLineData& line, Measure& m) const;
    const Point& PointAtOrBefore(const TLineData& line, std::size_t position) const;
    const Measure& Complete(const TLineData& line) const;

    QFont FFont;
    qreal FTabStop = 0, FLineSpacing = 0, FAsciiAdvance = 0;
    bool FUniformAscii = false;           // every printable ASCII character as wide as FAsciiAdvance
    bool FPictures = false;               // a font draws the control pictures
    mutable std::vector<qreal> FAdvances; // by code unit, < 0 until measured
    mutable std::unordered_map<const void*, Measure> FLines;
};
