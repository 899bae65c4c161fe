#include "ui/dialogs/MatrixRain.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

namespace {

// Hands out the scripted numbers in turn (0 once they run out) and notes each range asked for.
struct ScriptedRandom {
    std::deque<std::int32_t> values;
    std::vector<std::int32_t> ranges;
};

TRandomSource Scripted(ScriptedRandom& script)
{
    return [&script](std::int32_t range) {
        script.ranges.push_back(range);
        if (script.values.empty())
            return 0;
        const std::int32_t v = script.values.front();
        script.values.pop_front();
        return v;
    };
}

struct Op {
    char kind; // 'F' fill, 'C' character
    int x, y;
    char16_t c;
    TMatrixColour colour;
    bool operator==(const Op&) const = default;
};

void PrintTo(const Op& op, std::ostream* os)
{
    *os << op.kind << '(' << op.x << ',' << op.y << ',' << static_cast<int>(op.c) << ",#" << std::hex << op.colour
        << std::dec << ')';
}

class RecordingSurface : public TMatrixSurface {
public:
    std::vector<Op> ops;
    void FillCell(int x, int y, int width, int height) override
    {
        EXPECT_EQ(width, 8);
        EXPECT_EQ(height, 12);
        ops.push_back({'F', x, y, 0, 0});
    }
    void DrawCharacter(int x, int y, int width, int height, char16_t c, TMatrixColour colour) override
    {
        EXPECT_EQ(width, 8);
        EXPECT_EQ(height, 12);
        ops.push_back({'C', x, y, c, colour});
    }
};

} // namespace

TEST(MatrixRainTest, EveryColumnGetsTwoDropsWithinTheirRanges)
{
    TMatrixRain rain;
    rain.StartMatrix(452, 380);
    EXPECT_EQ(rain.matrixWidth(), 56);
    EXPECT_EQ(rain.matrixHeight(), 31);
    ASSERT_EQ(rain.DropCount(), 112);
    std::map<int, int> perColumn;
    for (int i = 0; i < rain.DropCount(); ++i) {
        const TMatrixDrop& d = rain.Drop(i);
        EXPECT_EQ(d.Column, i % 56);
        ++perColumn[d.Column];
        EXPECT_GE(d.Row, 0);
        EXPECT_LT(d.Row, 31);
        EXPECT_GE(d.Speed, 1);
        EXPECT_LE(d.Speed, 3);
        EXPECT_GE(d.Brightness, 0);
        EXPECT_LE(d.Brightness, 99);
    }
    EXPECT_EQ(perColumn.size(), 56u);
    for (const auto& [column, count] : perColumn)
        EXPECT_EQ(count, 2) << "column " << column;
}

TEST(MatrixRainTest, ADropTakesItsRowSpeedAndBrightnessFromTheRandomSource)
{
    ScriptedRandom script{{7, 2, 42}, {}};
    TMatrixRain rain(Scripted(script));
    rain.StartMatrix(16, 120); // two columns, ten rows
    EXPECT_EQ(rain.DropCount(), 4);
    EXPECT_EQ(rain.Drop(0).Row, 7);
    EXPECT_EQ(rain.Drop(0).Speed, 3);
    EXPECT_EQ(rain.Drop(0).Brightness, 42);
    EXPECT_EQ(rain.Drop(3).Column, 1);
    const std::vector<std::int32_t> oneDrop{10, 3, 100};
    EXPECT_EQ(std::vector<std::int32_t>(script.ranges.begin(), script.ranges.begin() + 3), oneDrop);
}

TEST(MatrixRainTest, TheDropTableNeverGrowsBeyondItsSize)
{
    TMatrixRain rain;
    rain.StartMatrix(8 * 4000, 120); // 4000 columns would want 8000 drops
    EXPECT_EQ(rain.matrixWidth(), 4000);
    EXPECT_EQ(rain.DropCount(), TMatrixRain::MaxDrops);
    rain.AddDrop();
    EXPECT_EQ(rain.DropCount(), TMatrixRain::MaxDrops);
    EXPECT_EQ(rain.Drop(4999).Column, 999); // the last entry, 4999 mod 4000

    // a window too small for one column has no drops and draws nothing
    TMatrixRain tiny;
    tiny.StartMatrix(7, 5);
    EXPECT_EQ(tiny.DropCount(), 0);
    RecordingSurface surface;
    tiny.StepMatrix(surface);
    EXPECT_TRUE(surface.ops.empty());
}

TEST(MatrixRainTest, TheTrailEndIsFortyRowsUpWrappingRoundToTheBottom)
{
    struct Case {
        int rows, row, erased;
    };
    // bitmap height = rows * 12
    for (const Case& c : {Case{33, 5, 33}, Case{33, 39, 33}, Case{33, 40, 0}, Case{33, 34, 28}, Case{33, 0, 28},
                          Case{31, 32, 24}, Case{100, 75, 35}, Case{0, 3, 0}}) {
        TMatrixRain rain;
        rain.StartMatrix(80, c.rows * 12);
        EXPECT_EQ(rain.EraseRow(c.row), c.erased) << c.rows << " rows, head in row " << c.row;
        RecordingSurface surface;
        rain.DrawDrop(TMatrixDrop{3, c.row, 1, 50}, u'q', surface);
        ASSERT_FALSE(surface.ops.empty());
        EXPECT_EQ(surface.ops.front(), (Op{'F', 24, c.erased * 12, 0, 0}));
    }
}

TEST(MatrixRainTest, HeadAndTrailColours)
{
    struct Case {
        int brightness;
        TMatrixColour head, trail;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, MatrixRGB(1, 2, 0), MatrixRGB(0, 0, 0)},
                          Case{50, MatrixRGB(74, 127, 49), MatrixRGB(24, 42, 16)},
                          Case{99, MatrixRGB(148, 252, 98), MatrixRGB(49, 84, 32)}}) {
        const TDropColours colours = DropColours(c.brightness);
        EXPECT_EQ(colours.Head, c.head) << c.brightness;
        EXPECT_EQ(colours.Trail, c.trail) << c.brightness;
    }
    EXPECT_EQ(MatrixRGB(1, 2, 3), 0x030201u); // red in the low byte
}

TEST(MatrixRainTest, AHeadInTheFirstRowDrawsOnlyItselfOthersDrawTheirTrailAbove)
{
    TMatrixRain rain;
    rain.StartMatrix(80, 33 * 12);
    const TDropColours colours = DropColours(80);

    RecordingSurface top;
    rain.DrawDrop(TMatrixDrop{2, 0, 1, 80}, u'l', top);
    const std::vector<Op> topOps{{'F', 16, 28 * 12, 0, 0}, {'C', 16, 0, u'l', colours.Head}};
    EXPECT_EQ(top.ops, topOps);

    RecordingSurface lower;
    rain.DrawDrop(TMatrixDrop{2, 7, 1, 80}, u'n', lower);
    const std::vector<Op> lowerOps{
        {'F', 16, 1 * 12, 0, 0}, {'C', 16, 6 * 12, u'n', colours.Trail}, {'C', 16, 7 * 12, u'n', colours.Head}};
    EXPECT_EQ(lower.ops, lowerOps);
}

TEST(MatrixRainTest, DropsMoveOnTheFramesTheirSpeedDividesAndStartAgainAtTheTop)
{
    ScriptedRandom script;
    TMatrixRain rain(Scripted(script));
    rain.StartMatrix(8, 2 * 12); // one column, two rows: heads go down to row 3
    ASSERT_EQ(rain.DropCount(), 2);
    rain.Drop(0) = TMatrixDrop{0, 0, 2, 0}; // black on black
    rain.Drop(1) = TMatrixDrop{0, 1, 1, 60};

    std::vector<std::pair<int, int>> rows;
    for (int frame = 0; frame < 5; ++frame) {
        RecordingSurface surface;
        if (frame == 2)
            script.values = {0, 0, 2, 77}; // characters of both drops, then the second one restarts
        else
            script.values.clear();
        rain.StepMatrix(surface);
        rows.emplace_back(rain.Drop(0).Row, rain.Drop(1).Row);
        // every drop is drawn in every frame, moving or not
        int characters = 0;
        for (const Op& op : surface.ops)
            characters += op.kind == 'C';
        EXPECT_GE(characters, 2);
    }
    // frame 0: both move; frame 1: only the fast one; frame 2: both, the fast one past row 3
    const std::vector<std::pair<int, int>> expected{{1, 2}, {1, 3}, {2, 0}, {2, 1}, {3, 1}};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(rain.Drop(1).Speed, 3);
    EXPECT_EQ(rain.Drop(1).Brightness, 77);
    EXPECT_EQ(rain.Drop(0).Brightness, 0); // stays invisible until it starts again at the top
    EXPECT_EQ(DropColours(rain.Drop(0).Brightness).Head, 0u);
    EXPECT_EQ(rain.FrameCount(), 5);
}

TEST(MatrixRainTest, CharactersComeFromTheMatrixText)
{
    ScriptedRandom script;
    TMatrixRain rain(Scripted(script));
    rain.StartMatrix(16, 10 * 12);
    for (int i = 0; i < rain.DropCount(); ++i)
        rain.Drop(i) = TMatrixDrop{i % 2, 5, 1, 90};
    script.values = {2, 1, 0, 2};
    script.ranges.clear();
    RecordingSurface surface;
    rain.StepMatrix(surface);
    std::vector<char16_t> heads;
    for (const Op& op : surface.ops)
        if (op.kind == 'C' && op.y == 5 * 12)
            heads.push_back(op.c);
    EXPECT_EQ(heads, (std::vector<char16_t>{u'n', u'l', u'q', u'n'}));
    for (std::int32_t range : script.ranges)
        EXPECT_EQ(range, 3); // each of "qln" with the same chance
}
