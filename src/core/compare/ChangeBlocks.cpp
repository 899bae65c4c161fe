#include "core/compare/ChangeBlocks.h"

namespace core {

std::optional<ChangeBlock> ChangeBlockAt(const std::vector<textdiff::TCompareRec>& records, std::size_t row)
{
    if (row >= records.size() || records[row].Kind == textdiff::ckNone)
        return std::nullopt;
    ChangeBlock block;
    block.firstRow = row;
    while (block.firstRow > 0 && records[block.firstRow - 1].Kind != textdiff::ckNone)
        --block.firstRow;
    block.endRow = row + 1;
    while (block.endRow < records.size() && records[block.endRow].Kind != textdiff::ckNone)
        ++block.endRow;
    // A block's first line of a text is the number of that text's lines in the rows before it
    // (the other index of an added or deleted row may lag behind): the line of the nearest row
    // before that has one, plus one.
    for (int side = 0; side < 2; ++side) {
        const textdiff::TChangeKind without = side == 0 ? textdiff::ckAdd : textdiff::ckDelete;
        auto index = [&](const textdiff::TCompareRec& r) {
            return static_cast<std::size_t>(side == 0 ? r.oldIndex1 : r.oldIndex2);
        };
        std::size_t first = 0;
        for (std::size_t r = block.firstRow; r-- > 0;)
            if (records[r].Kind != without) {
                first = index(records[r]) + 1;
                break;
            }
        std::size_t count = 0;
        for (std::size_t r = block.firstRow; r < block.endRow; ++r)
            count += records[r].Kind != without;
        block.firstLine[side] = first;
        block.endLine[side] = first + count;
    }
    return block;
}

std::u16string LinesWithBreaks(const LinedText& text, std::size_t first, std::size_t end)
{
    std::u16string out;
    for (std::size_t i = first; i < end && i < text.Count(); ++i) {
        out += text.LineText(i);
        out += u'\n';
    }
    return out;
}

} // namespace core
