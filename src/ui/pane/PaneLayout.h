#pragma once

#include "core/editing/TextBuffer.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

// The layout of a pane's lines, kept for the lines painted: x of a position and the position at
// an x, line widths, and what the input method is composing. A line is laid out whole, but of a
// very long line only the part around the screen: where that part starts comes from prefix
// widths measured lazily every Chunk units, so the cost does not grow with the line.
// Positions are offsets into the buffer; x is in pixels from the start of the line.
class TPaneLayout {
public:
    static constexpr std::size_t LongLineUnits = 2048; // longer lines are laid out around the screen
    static constexpr std::size_t Chunk = 256;          // prefix widths of a long line every this many units
    static constexpr qreal TabStop = 80;               // pixels between tab stops

    // What is laid out of one line: all of it, or for a very long line the part around the
    // screen, starting at x. With a composition in it, the composed text stands at the caret.
    struct LineLayout {
        std::size_t start = 0, length = 0; // within the line
        qreal x = 0;
        int preeditAt = -1; // where the composition stands in the layout, -1 without one
        std::unique_ptr<QTextLayout> layout;
    };

    explicit TPaneLayout(const core::TextBuffer& text);
    ~TPaneLayout();

    void SetFont(const QFont& font); // forgets every layout
    // the colour of the marks that stand for characters with no picture of their own (a NUL
    // is drawn as U+2400 in its own cell); forgets every layout
    void SetMarkColor(const QColor& color);
    const QFont& Font() const { return FFont; }
    qreal LineHeight() const { return FLineHeight; }
    // how far a long line is laid out either side of what is shown
    void SetViewWidth(qreal width) { FViewWidth = width; }

    // The line laid out at least from left to right (pixels from its start).
    const LineLayout& Layout(std::size_t line, qreal left, qreal right) const;
    bool IsLong(std::size_t line) const { return FText.LineLength(line) > LongLineUnits; }
    qreal LineWidth(std::size_t line) const;
    // x of a position (within the composition when preeditOffset > 0 and pos is where it stands)
    qreal XOf(std::size_t pos, int preeditOffset = 0) const;
    // the caret position nearest to x in a line: never inside a grapheme cluster
    std::size_t PositionAt(std::size_t line, qreal x) const;
    // a character's width (a tab counts half a stop), for estimates
    qreal Advance(char16_t c) const;

    // An edit: Replacing before the buffer changes, Edited after.
    void Replacing(std::size_t pos, std::size_t count, std::u16string_view text);
    void Edited(std::size_t firstLine, bool linesMoved);
    void Clear();

    // The text an input method is composing at pos (not part of the buffer), with its formats
    // (positions within text); empty text ends it.
    void SetPreedit(std::size_t pos, const QString& text, const QList<QTextLayout::FormatRange>& formats);
    const QString& PreeditText() const { return FPreedit; }
    std::size_t PreeditPosition() const { return FPreeditPos; }

private:
    // Widths of a very long line: x at the start of every chunk, measured as far as needed (an
    // edit keeps what lies before it); the whole width once measured to the end, else an estimate.
    struct LongLine {
        std::vector<qreal> chunkX;
        qreal width = 0;
        bool complete = false;
    };

    // x after c, which starts at x (a tab goes on to the next stop)
    qreal NextX(qreal x, char16_t c) const;
    qreal Width(std::u16string_view text) const;
    LongLine& LongLineUpTo(std::size_t line, std::size_t chunk) const;
    LongLine& LongLineUpToX(std::size_t line, qreal x) const;
    qreal LongLineX(std::size_t line, std::size_t column) const;
    std::size_t LongLineColumnAt(std::size_t line, qreal x) const;
    // a column of the line's text as a position in its layout (the composition shifts what follows)
    int LayoutColumn(const LineLayout& l, std::size_t column) const;
    std::size_t TextColumn(const LineLayout& l, int layoutColumn) const;

    const core::TextBuffer& FText;
    QFont FFont;
    QColor FMarkColor = Qt::gray;
    qreal FLineHeight = 0;
    qreal FViewWidth = 0;
    QString FPreedit;
    std::size_t FPreeditPos = 0;
    QList<QTextLayout::FormatRange> FPreeditFormats;
    mutable std::vector<qreal> FAdvances; // by code unit, < 0 until measured
    mutable std::unordered_map<std::size_t, LineLayout> FLayouts;
    mutable std::unordered_map<std::size_t, LongLine> FLongLines;
};
