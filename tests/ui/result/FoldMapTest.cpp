// The fold map: which records the rows show with unchanged lines hidden, both ways.

#include "ui/result/FoldMap.h"

#include <gtest/gtest.h>

#include <string>

using namespace textdiff;

namespace {

std::vector<TCompareRec> Records(const std::string& kinds)
{
    std::vector<TCompareRec> records;
    for (const char k : kinds) {
        TCompareRec r;
        r.Kind = k == 'N' ? ckNone : k == 'A' ? ckAdd : k == 'D' ? ckDelete : ckModify;
        records.push_back(r);
    }
    return records;
}

} // namespace

TEST(FoldMapTest, RowsAndRecordsBothWaysAndOpening)
{
    const auto records = Records(std::string(10, 'N') + "M" + std::string(10, 'N') + "A" + std::string(2000, 'N'));
    TFoldMap map;
    map.Build(records, false);
    EXPECT_EQ(map.RowCount(), static_cast<int>(records.size()));
    EXPECT_EQ(map.At(500).record, 500);
    EXPECT_FALSE(map.At(500).IsFold());

    map.Build(records, true);
    // fold of 7, 3 context, M, 3 context, fold of 4, 3 context, A, 3 context, fold of 1997
    EXPECT_EQ(map.RowCount(), 1 + 3 + 1 + 3 + 1 + 3 + 1 + 3 + 1);
    EXPECT_EQ(map.At(0).record, 0);
    EXPECT_EQ(map.At(0).count, 7);
    EXPECT_EQ(map.At(4).record, 10);
    EXPECT_EQ(map.At(8).record, 14);
    EXPECT_EQ(map.At(8).count, 4);
    EXPECT_EQ(map.At(16).count, 1997);
    EXPECT_EQ(map.At(17).record, -1); // past the end
    for (int record : {0, 3, 6})
        EXPECT_EQ(map.RowOf(record), 0) << record;
    EXPECT_EQ(map.RowOf(10), 4);
    EXPECT_EQ(map.RowOf(2021), 16);
    EXPECT_EQ(map.RowOf(99999), -1);
    for (int row = 0; row < map.RowCount(); ++row) // every row's record is shown by that row
        EXPECT_EQ(map.RowOf(map.At(row).record), row) << row;

    EXPECT_EQ(map.Open(4), 0); // no fold
    EXPECT_EQ(map.Open(8), 3);
    EXPECT_EQ(map.RowCount(), 20);
    EXPECT_EQ(map.At(8).record, 14);
    EXPECT_FALSE(map.At(8).IsFold());
    EXPECT_EQ(map.At(11).record, 17);
    EXPECT_EQ(map.RowOf(22), 16);
    EXPECT_EQ(map.At(19).count, 1997);
    EXPECT_EQ(map.Open(0), 6);
    EXPECT_EQ(map.RowOf(10), 10);
}
