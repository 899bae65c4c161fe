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

    std::vector<Run> FRuns;
    int FRows = 0;
};
