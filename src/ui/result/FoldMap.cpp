#include "FoldMap.h"

#include <algorithm>

using namespace textdiff;

void TFoldMap::Clear()
{
    FRuns.clear();
    FRows = 0;
}

void TFoldMap::Add(int record, int count, bool folded)
{
    if (count <= 0)
        return;
    if (!folded && !FRuns.empty() && !FRuns.back().folded) { // one run for neighbouring shown records
        FRuns.back().count += count;
    } else {
        FRuns.push_back({FRows, record, count, folded});
    }
    FRows += folded ? 1 : count;
}

void TFoldMap::Build(const std::vector<TCompareRec>& records, bool fold)
{
    Build(
        static_cast<int>(records.size()),
        [&records](int i) { return records[static_cast<std::size_t>(i)].Kind == ckNone; }, fold);
}

std::vector<TFoldMap::Run>::const_iterator TFoldMap::RunOfRow(int row) const
{
    auto it = std::upper_bound(FRuns.begin(), FRuns.end(), row, [](int r, const Run& run) { return r < run.row; });
    return it == FRuns.begin() ? FRuns.end() : it - 1;
}

TFoldMap::Row TFoldMap::At(int row) const
{
    if (row < 0 || row >= FRows)
        return {};
    const auto run = RunOfRow(row);
    if (run == FRuns.end())
        return {};
    if (run->folded)
        return {run->record, run->count};
    return {run->record + (row - run->row), 0};
}

int TFoldMap::RowOf(int record) const
{
    auto it =
        std::upper_bound(FRuns.begin(), FRuns.end(), record, [](int r, const Run& run) { return r < run.record; });
    if (it == FRuns.begin())
        return -1;
    --it;
    if (record >= it->record + it->count)
        return -1;
    return it->folded ? it->row : it->row + (record - it->record);
}

int TFoldMap::Open(int row)
{
    auto it = RunOfRow(row);
    if (it == FRuns.end() || !it->folded)
        return 0;
    const auto index = static_cast<std::size_t>(it - FRuns.begin());
    Run& run = FRuns[index];
    run.folded = false;
    const int added = run.count - 1;
    for (std::size_t k = index + 1; k < FRuns.size(); ++k)
        FRuns[k].row += added;
    FRows += added;
    return added;
}
