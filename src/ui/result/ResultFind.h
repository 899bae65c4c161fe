#pragma once

#include "LinePieces.h"
#include "core/compare/LineChanges.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <optional>
#include <vector>

class QElapsedTimer;

// A line read a block at a time, each block starting with the last overlap units of the one
// before, so that every hit of a text of overlap + 1 units lies whole in one block: a UTF-16
// line lent block by block, a UTF-8 one decoded block by block. No copy of a whole line is made.
class TLineBlocks {
public:
    static constexpr std::size_t Block = 1 << 20; // units or bytes

    TLineBlocks(const TLineData& line, qsizetype overlap) : FLine(line), FOverlap(std::max<qsizetype>(overlap, 0)) {}
    // whether the line takes more than one block
    bool Long() const { return FLine.StoredSize() > Block; }
    // the next block and the line's unit where it starts; false past the end
    bool Next(QStringView* block, std::size_t* unit);

private:
    TLineData FLine;
    qsizetype FOverlap;
    std::size_t FAt = 0, FUnit = 0; // the next stored unit or byte; the unit the carry starts at
    bool FStarted = false;
    QString FCarry, FHolder;
};

// What a find looks through: items, each with a line on side 0 (Text #1) and on side 1 (Text #2),
// either of them empty. An item that shows one line for both sides (an unchanged row of the
// one-column view, a line of the list view in both texts) is looked at once.
class TFindItems {
public:
    virtual ~TFindItems() = default;
    virtual int ItemCount() const = 0;
    // an item's line on one side as the comparison keeps it, lent (empty when that side has none)
    virtual TLineData ItemLineData(int item, int side) const = 0;
    virtual bool ItemOneLine(int item) const
    {
        (void)item;
        return false;
    }
};

// Looks for a text in the lines of the result grid (or of another view's items): on the left side, the right side or
// both, with or without letter case. The hits are counted a slice at a time while the window is idle, so that typing
// into the find bar never waits for a million rows; once counted, the next or previous item with a hit is a binary
// search away.
class TResultFind : public QObject {
    Q_OBJECT
public:
    enum Sides { LeftSide = 1, RightSide = 2, BothSides = 3 };

    explicit TResultFind(const TFindItems* items, QObject* parent = nullptr);

    // Starts over with a new text (empty: nothing is looked for).
    void SetPattern(const QString& text, bool matchCase, int sides);
    // The model's items have changed (a new comparison): counts again.
    void Restart();
    const QString& Text() const { return FText; }
    bool Active() const { return !FText.isEmpty(); }
    int Sides() const { return FSides; }

    // where the text occurs in a line
    std::vector<core::CharRange> MatchesIn(QStringView line) const;
    // whether an item's lines (on the sides looked at) hold the text
    bool ItemHasHit(int item) const;
    // the first hit in an item's line on one side
    std::optional<core::CharRange> FirstHit(int item, int side) const;
    // The nearest item after from (before it, backward) with a hit, going round the end;
    // -1 when there is none. wrapped tells whether it went round. While the count is still
    // going on the items are looked at one by one for at most about budgetMs milliseconds;
    // past that unfinished is set (-1 returned), and the answer is a search away once counted.
    int Next(int from, bool backward, bool* wrapped = nullptr, bool* unfinished = nullptr, int budgetMs = 5);

    bool Counting() const { return FCounted < FItems; }
    qint64 HitCount() const { return FHits; }
    // counts one slice of items, for at most about budgetMs milliseconds (a long line too is
    // counted a block at a time)
    void CountSlice(int budgetMs = 6);

signals:
    // the count has grown or is complete
    void CountChanged();

private:
    // counts the hits of the item FCounted as far as the budget goes; true when it is done
    bool CountItem(const QElapsedTimer& clock, int budgetMs);

    const TFindItems* FModel;
    QString FText;
    Qt::CaseSensitivity FCase = Qt::CaseInsensitive;
    int FSides = BothSides;
    int FItems = 0;
    int FCounted = 0;
    qint64 FHits = 0;
    std::vector<int> FHitItems; // in order, as far as counted
    // the first hit of the items with a long line (looking for it again would read the line again)
    std::map<int, std::pair<int, core::CharRange>> FFirstHits;
    struct ItemCount {
        int side = -1;
        std::optional<TLineBlocks> blocks;
        qint64 hits = 0;
        bool longLine = false;
        std::optional<std::pair<int, core::CharRange>> first;
    } FItem; // the item being counted
    QTimer FSlices;
};
