#pragma once

// The falling-characters animation of the about window, without any painting: it decides which
// cells to clear and which characters to draw in which colours, and hands that to a surface.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// One falling column head.
struct TMatrixDrop {
    std::int32_t Column = 0;     // 0 .. matrixWidth - 1
    std::int32_t Row = 0;        // row of the head, 0 .. matrixHeight + 1
    std::int32_t Speed = 1;      // 1 .. 3: moves down on the frames whose number is a multiple of it
    std::int32_t Brightness = 0; // 0 .. 99 percent
};

// A colour as red in the low byte, green in the second, blue in the third.
using TMatrixColour = std::uint32_t;

constexpr TMatrixColour MatrixRGB(int red, int green, int blue)
{
    return static_cast<TMatrixColour>(red) | static_cast<TMatrixColour>(green) << 8 |
           static_cast<TMatrixColour>(blue) << 16;
}

struct TDropColours {
    TMatrixColour Head;
    TMatrixColour Trail;
};

// The head and trail colours of a drop of the given brightness (0 .. 99).
TDropColours DropColours(std::int32_t brightness);

// Where the rain is drawn. Coordinates are pixels from the top-left corner of the surface.
class TMatrixSurface {
public:
    virtual ~TMatrixSurface() = default;
    // fills a cell with black
    virtual void FillCell(int x, int y, int width, int height) = 0;
    // draws c with its top-left corner at (x, y) on a black cell of the given size
    virtual void DrawCharacter(int x, int y, int width, int height, char16_t c, TMatrixColour colour) = 0;
};

// A random whole number in 0 .. range - 1 (0 when range is not positive).
using TRandomSource = std::function<std::int32_t(std::int32_t range)>;

// A random source seeded from the system.
TRandomSource SystemRandomSource();

class TMatrixRain {
public:
    static constexpr int MaxDrops = 5000;
    static constexpr int TrailLength = 40;
    static constexpr int charWidth = 8;
    static constexpr int charHeight = 12;

    explicit TMatrixRain(TRandomSource random = SystemRandomSource());

    // the characters the rain is made of
    std::u16string MatrixText = u"qln";

    // Starts the animation from its first frame on a surface of the given size in pixels.
    void StartMatrix(int bitmapWidth, int bitmapHeight);
    // Sizes the matrix from the surface's size taken by StartMatrix and puts two drops in every
    // column.
    void SetupMatrix();
    // Starts the table again with two drops a column.
    void AddDrops();
    // Adds one drop in the next column, with a random row, speed and brightness; nothing when
    // the table is full.
    void AddDrop();
    // One frame: every drop is drawn with a random character, and those whose speed divides the
    // frame number move down one row, starting again at the top below the last row.
    void StepMatrix(TMatrixSurface& surface);
    // Clears the end of the drop's trail, draws c dimmed in the row above the head and bright in
    // the head's row.
    void DrawDrop(const TMatrixDrop& drop, char16_t c, TMatrixSurface& surface) const;

    // The row that a head in the given row clears: TrailLength rows above, wrapping round to the
    // bottom rows near the top.
    std::int32_t EraseRow(std::int32_t row) const;

    std::int32_t matrixWidth() const { return FMatrixWidth; }
    std::int32_t matrixHeight() const { return FMatrixHeight; }
    std::int32_t DropCount() const { return FDropCount; }
    std::int32_t FrameCount() const { return FFrameCount; }
    const TMatrixDrop& Drop(int index) const { return FDrops[static_cast<std::size_t>(index)]; }
    TMatrixDrop& Drop(int index) { return FDrops[static_cast<std::size_t>(index)]; }

private:
    std::int32_t Random(std::int32_t range) const;

    TRandomSource FRandom;
    std::int32_t FBitmapWidth = 0;
    std::int32_t FBitmapHeight = 0;
    std::int32_t FMatrixWidth = 0;
    std::int32_t FMatrixHeight = 0;
    std::int32_t FFrameCount = 0;
    std::int32_t FDropCount = 0;
    std::array<TMatrixDrop, MaxDrops> FDrops{};
};
