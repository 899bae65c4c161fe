#include "ResultFind.h"

#include <QElapsedTimer>

#include <algorithm>

bool TLineBlocks::Next(QStringView* block, std::size_t* unit)
{
    const std::size_t size = FLine.StoredSize();
    if (FStarted && FAt >= size)
        return false;
    FStarted = true;
    if (!FLine.isUtf8) {
        const std::size_t from =
            FAt > static_cast<std::size_t>(FOverlap) ? FAt - static_cast<std::size_t>(FOverlap) : 0;
        const std::size_t end = std::min(size, FAt + Block);
        *block = QStringView(FLine.utf16.data() + from, static_cast<qsizetype>(end - from));
        *unit = from;
        FAt = end;
        return true;
    }
    std::size_t end = std::min(size, FAt + Block);
    while (end < size && (static_cast<unsigned char>(FLine.utf8[end]) & 0xC0) == 0x80)
        ++end; // a block ends where a character starts
    FHolder = FCarry + QString::fromUtf8(FLine.utf8.data() + FAt, static_cast<qsizetype>(end - FAt));
    *block = FHolder;
    *unit = FUnit;
    const qsizetype keep = std::min(FOverlap, FHolder.size());
    FUnit += static_cast<std::size_t>(FHolder.size() - keep);
    FCarry = FHolder.right(keep);
    FAt = end;
    return true;
}

TResultFind::TResultFind(const TFindItems* items, QObject* parent) : QObject(parent), FModel(items)
{
    FSlices.setInterval(0);
    connect(&FSlices, &QTimer::timeout, this, [this] { CountSlice(); });
}

void TResultFind::SetPattern(const QString& text, bool matchCase, int sides)
{
    FText = text;
    FCase = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    FSides = sides & BothSides ? sides & BothSides : BothSides;
    Restart();
}

void TResultFind::Restart()
{
    FItems = Active() ? FModel->ItemCount() : 0;
    FCounted = 0;
    FHits = 0;
    FHitItems.clear();
    FFirstHits.clear();
    FItem = {};
    if (Counting())
        FSlices.start();
    else
        FSlices.stop();
    emit CountChanged();
}

std::vector<core::CharRange> TResultFind::MatchesIn(QStringView line) const
{
    std::vector<core::CharRange> ranges;
    if (!Active())
        return ranges;
    for (qsizetype at = line.indexOf(FText, 0, FCase); at >= 0; at = line.indexOf(FText, at + FText.size(), FCase))
        ranges.push_back({static_cast<std::size_t>(at), static_cast<std::size_t>(FText.size())});
    return ranges;
}

bool TResultFind::CountItem(const QElapsedTimer& clock, int budgetMs)
{
    for (;;) {
        if (!FItem.blocks) {
            int side = FItem.side + 1; // the next side looked at
            // a line shown for both sides once looked at on the left is not looked at again
            while (side < 2 &&
                   (!(FSides & (1 << side)) || (side == 1 && (FSides & LeftSide) && FModel->ItemOneLine(FCounted))))
                ++side;
            if (side >= 2) {
                if (FItem.hits > 0) {
                    FHits += FItem.hits;
                    FHitItems.push_back(FCounted);
                    if (FItem.first && FItem.longLine)
                        FFirstHits[FCounted] = *FItem.first;
                }
                FItem = {};
                return true;
            }
            FItem.side = side;
            FItem.blocks.emplace(FModel->ItemLineData(FCounted, side), FText.size() - 1);
        }
        QStringView block;
        std::size_t unit = 0;
        while (FItem.blocks->Next(&block, &unit)) {
            if (block.size() < FText.size())
                continue;
            const qint64 hits = block.count(FText, FCase);
            FItem.longLine = FItem.longLine || FItem.blocks->Long();
            if (hits > 0 && !FItem.first)
                FItem.first = {FItem.side,
                               {unit + static_cast<std::size_t>(block.indexOf(FText, 0, FCase)),
                                static_cast<std::size_t>(FText.size())}};
            FItem.hits += hits;
            if (FItem.blocks->Long() && clock.elapsed() >= budgetMs)
                return false; // on from the next block in the next slice
        }
        FItem.blocks.reset();
    }
}

bool TResultFind::ItemHasHit(int item) const
{
    if (!Active())
        return false;
    for (int side = 0; side < 2; ++side)
        if (FSides & (1 << side) && FirstHit(item, side))
            return true;
    return false;
}

std::optional<core::CharRange> TResultFind::FirstHit(int item, int side) const
{
    if (!Active())
        return std::nullopt;
    // counted: sides are counted in order, so a side before the one of the first hit has none
    if (const auto found = FFirstHits.find(item); found != FFirstHits.end()) {
        if (found->second.first == side)
            return found->second.second;
        if (found->second.first > side)
            return std::nullopt;
    }
    TLineBlocks blocks(FModel->ItemLineData(item, side), FText.size() - 1);
    QStringView block;
    std::size_t unit = 0;
    while (blocks.Next(&block, &unit))
        if (const qsizetype at = block.indexOf(FText, 0, FCase); at >= 0)
            return core::CharRange{unit + static_cast<std::size_t>(at), static_cast<std::size_t>(FText.size())};
    return std::nullopt;
}

void TResultFind::CountSlice(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 hitsBefore = FHits;
    bool outOfTime = false;
    while (FCounted < FItems && !outOfTime) {
        const int end = std::min(FItems, FCounted + 2048);
        while (FCounted < end && !outOfTime) {
            if (CountItem(clock, budgetMs))
                ++FCounted;
            else
                outOfTime = true;
        }
        outOfTime = outOfTime || clock.elapsed() >= budgetMs;
    }
    if (!Counting())
        FSlices.stop();
    if (FHits != hitsBefore || !Counting())
        emit CountChanged();
}

int TResultFind::Next(int from, bool backward, bool* wrapped, bool* unfinished, int budgetMs)
{
    if (wrapped)
        *wrapped = false;
    if (unfinished)
        *unfinished = false;
    if (!Active() || FModel->ItemCount() == 0)
        return -1;
    const int items = FModel->ItemCount();
    if (!Counting()) {
        // counted: the items with hits are at hand
        if (FHitItems.empty())
            return -1;
        if (!backward) {
            const auto it = std::upper_bound(FHitItems.begin(), FHitItems.end(), from);
            if (it != FHitItems.end())
                return *it;
        } else {
            const auto it = std::lower_bound(FHitItems.begin(), FHitItems.end(), from);
            if (it != FHitItems.begin())
                return *(it - 1);
        }
        if (wrapped)
            *wrapped = true;
        return backward ? FHitItems.back() : FHitItems.front();
    }
    // still counting: look item by item, round the end once, as long as the budget lasts
    QElapsedTimer clock;
    clock.start();
    for (int step = 1; step <= items; ++step) {
        if (step % 1024 == 0 && clock.elapsed() >= budgetMs) {
            if (unfinished)
                *unfinished = true;
            return -1;
        }
        int item = backward ? from - step : from + step;
        const bool round = item < 0 || item >= items;
        item = ((item % items) + items) % items;
        if (ItemHasHit(item)) {
            if (wrapped)
                *wrapped = round;
            return item;
        }
    }
    return -1;
}
