#include "ResultFind.h"

#include "ResultModel.h"

#include <QElapsedTimer>

#include <algorithm>

TResultFind::TResultFind(const TResultModel* model, QObject* parent) : QObject(parent), FModel(model)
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

qint64 TResultFind::HitsIn(int item) const
{
    qint64 hits = 0;
    for (int side = 0; side < 2; ++side)
        if (FSides & (1 << side)) {
            const QString line = FModel->ItemLine(item, side);
            if (line.size() >= FText.size())
                hits += line.count(FText, FCase);
        }
    return hits;
}

bool TResultFind::ItemHasHit(int item) const
{
    if (!Active())
        return false;
    for (int side = 0; side < 2; ++side)
        if (FSides & (1 << side))
            if (FModel->ItemLine(item, side).contains(FText, FCase))
                return true;
    return false;
}

void TResultFind::CountSlice(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 hitsBefore = FHits;
    while (FCounted < FItems) {
        const int end = std::min(FItems, FCounted + 2048);
        for (; FCounted < end; ++FCounted)
            if (const qint64 hits = HitsIn(FCounted)) {
                FHits += hits;
                FHitItems.push_back(FCounted);
            }
        if (clock.elapsed() >= budgetMs)
            break;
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
