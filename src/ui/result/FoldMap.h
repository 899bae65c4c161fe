#pragma once

#include "textdiff/DiffTypes.h"

#include <vector>

// Which rows of a comparison the grid shows when unchanged lines are hidden: every changed
// record with Context unchanged records on each side of it, and each longer run of unchanged
// records as one row of its own (a fold) until it is opened. Without folding every record is a
// row. Lookups both ways take a binary search over the runs, not over the rows.
class TFoldMap {
public:
    static constexpr int Context = 3;

    // one row: a record, or a fold of count records from record on
    struct Row {
        int record = -1;
        int count = 0; // 0: the record alone
        bool IsFold() const { return count > 0; }
    };

    // rows for the records; folded only when fold says so
    void Build(const std::vector<textdiff::TCompareRec>& records, bool fold);
    // rows for count lines of which unchanged(i) tells which are unchanged (the one-column view's)
    template <class Unchanged> void Build(int count, Unchanged unchanged, bool fold);
    void Clear();
    int RowCount() const { return FRows; }
    Row At(int row) const;
    // the row showing a record (the fold's row while it is folded)
    int RowOf(int record) const;
    // Shows the records of the fold at row one a row; returns how many rows that adds.
    int Open(int row);

private:
    struct Run {
        int row = 0;    // first row
        int record = 0; // first record
        int count = 0;  // records
        bool folded = false;
        int Rows() const { return folded ? 1 : count; }
    };
    std::vector<Run>::const_iterator RunOfRow(int row) const;
    void Add(int record, int count, bool folded);

    std::vector<Run> FRuns;
    int FRows = 0;
};

template <class Unchanged> void TFoldMap::Build(int n, Unchanged unchanged, bool fold)
{
    Clear();
    if (!fold) {
        Add(0, n, false);
        return;
    }
    int shownFrom = 0; // records before it have their runs
    for (int i = 0; i < n;) {
        if (!unchanged(i)) {
            ++i;
            continue;
        }
        int end = i;
        while (end < n && unchanged(end))
            ++end;
        // context after the change before and before the change after
        const int hideFrom = i > 0 ? i + Context : i;
        const int hideTo = end < n ? end - Context : end;
        if (hideTo - hideFrom >= 2) { // a fold of one line would hide nothing
            Add(shownFrom, hideFrom - shownFrom, false);
            Add(hideFrom, hideTo - hideFrom, true);
            shownFrom = hideTo;
        }
        i = end;
    }
    Add(shownFrom, n - shownFrom, false);
}
