#include "MatrixRain.h"

#include <limits>
#include <memory>
#include <random>

TDropColours DropColours(std::int32_t brightness)
{
    const int b = brightness * 255 / 100;
    const int d = b / 3;
    return {MatrixRGB(b * 150 / 255, b, b * 100 / 255), MatrixRGB(d * 150 / 255, d, d * 100 / 255)};
}

TRandomSource SystemRandomSource()
{
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine](std::int32_t range) -> std::int32_t {
        if (range <= 0)
            return 0;
        return std::uniform_int_distribution<std::int32_t>(0, range - 1)(*engine);
    };
}

TMatrixRain::TMatrixRain(TRandomSource random) : FRandom(std::move(random))
{
}

std::int32_t TMatrixRain::Random(std::int32_t range) const
{
    return range > 0 ? FRandom(range) : 0;
}

void TMatrixRain::StartMatrix(int bitmapWidth, int bitmapHeight)
{
    FFrameCount = 0;
    FBitmapWidth = bitmapWidth;
    FBitmapHeight = bitmapHeight;
    SetupMatrix();
}

void TMatrixRain::SetupMatrix()
{
    FMatrixWidth = FBitmapWidth > 0 ? FBitmapWidth / charWidth : 0;
    FMatrixHeight = FBitmapHeight > 0 ? FBitmapHeight / charHeight : 0;
    AddDrops();
}

void TMatrixRain::AddDrops()
{
    FDropCount = 0;
    // a window wider than the table fills it and stops there
    const std::int64_t wanted = 2 * static_cast<std::int64_t>(FMatrixWidth);
    for (std::int64_t i = 0; i < wanted && FDropCount < MaxDrops; ++i)
        AddDrop();
}

void TMatrixRain::AddDrop()
{
    if (FDropCount >= MaxDrops || FMatrixWidth <= 0)
        return;
    TMatrixDrop& drop = FDrops[static_cast<std::size_t>(FDropCount)];
    drop.Column = FDropCount % FMatrixWidth;
    drop.Row = Random(FMatrixHeight);
    drop.Speed = 1 + Random(3);
    drop.Brightness = Random(100);
    ++FDropCount;
}

void TMatrixRain::StepMatrix(TMatrixSurface& surface)
{
    const auto characters = static_cast<std::int32_t>(MatrixText.size());
    for (int i = 0; i < FDropCount; ++i) {
        TMatrixDrop& drop = FDrops[static_cast<std::size_t>(i)];
        const char16_t c = characters > 0 ? MatrixText[static_cast<std::size_t>(Random(characters))] : u' ';
        DrawDrop(drop, c, surface);
        if (FFrameCount % drop.Speed == 0) {
            ++drop.Row;
            if (drop.Row > FMatrixHeight + 1) {
                drop.Row = 0;
                drop.Speed = 1 + Random(3);
                drop.Brightness = Random(100);
            }
        }
    }
    // the counter only picks the moving drops; after years of frames it starts again
    FFrameCount = FFrameCount == std::numeric_limits<std::int32_t>::max() ? 0 : FFrameCount + 1;
}

std::int32_t TMatrixRain::EraseRow(std::int32_t row) const
{
    const std::int32_t rows = FMatrixHeight + 1;
    std::int32_t e = row - TrailLength;
    if (e < 0)
        e = (e % rows + rows) % rows;
    return e;
}

void TMatrixRain::DrawDrop(const TMatrixDrop& drop, char16_t c, TMatrixSurface& surface) const
{
    const int x = drop.Column * charWidth;
    surface.FillCell(x, EraseRow(drop.Row) * charHeight, charWidth, charHeight);
    const TDropColours colours = DropColours(drop.Brightness);
    if (drop.Row > 0)
        surface.DrawCharacter(x, (drop.Row - 1) * charHeight, charWidth, charHeight, c, colours.Trail);
    surface.DrawCharacter(x, drop.Row * charHeight, charWidth, charHeight, c, colours.Head);
}
