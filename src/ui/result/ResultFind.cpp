#include "ResultFind.h"

#include "ResultModel.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

// Hands a line to f in blocks, f(block, the line's unit where the block starts) returning false
// to stop. A UTF-16 line is one block, lent; a long UTF-8 line is decoded a block at a time,
// each block starting with the last overlap units of the one before, so that every hit of a
// text of overlap + 1 units lies whole in one block and no copy of the line is ever made.
template <class F> void ForEachBlock(const TLineData& line, qsizetype overlap, F f)
{
    constexpr std::size_t Block = 1 << 20;
    if (!line.isUtf8 || line.utf8.size() <= Block) {
        f(line.ToString(), std::size_t(0));
        return;
    }
    const std::string_view bytes = line.utf8;
    QString carry;
    std::size_t unit = 0, byte = 0;
    while (byte < bytes.size()) {
        std::size_t end = std::min(bytes.size(), byte + Block);
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            ++end; // a block ends where a character starts
        const QString block = carry + QString::fromUtf8(bytes.data() + byte, static_cast<qsizetype>(end - byte));
        if (!f(block, unit))
            return;
        const qsizetype keep = std::min(overlap, block.size());
        unit += static_cast<std::size_t>(block.size() - keep);
        carry = block.right(keep);
        byte = end;
    }
}

} // namespace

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
            const TLineData line = FModel->ItemLineData(item, side);
            if (line.StoredSize() < static_cast<std::size_t>(FText.size()) && !line.isUtf8)
                continue;
            ForEachBlock(line, FText.size() - 1, [&](QStringView block, std::size_t) {
                hits += block.count(FText, FCase);
                return true;
            });
        }
    return hits;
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
    std::optional<core::CharRange> hit;
    if (!Active())
        return hit;
    ForEachBlock(FModel->ItemLineData(item, side), FText.size() - 1, [&](QStringView block, std::size_t unit) {
        const qsizetype at = block.indexOf(FText, 0, FCase);
        if (at >= 0)
            hit = core::CharRange{unit + static_cast<std::size_t>(at), static_cast<std::size_t>(FText.size())};
        return !hit;
    });
    return hit;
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
