#include "core/compare/ChangeBlocks.h"

namespace core {

std::optional<ChangeBlock> ChangeBlockAt(const std::vector<textdiff::TCompareRec>& records, std::size_t record)
{
    if (record >= records.size() || records[record].Kind == textdiff::ckNone)
        return std::nullopt;
    ChangeBlock block;
    block.firstRecord = record;
    while (block.firstRecord > 0 && records[block.firstRecord - 1].Kind != textdiff::ckNone)
        --block.firstRecord;
    block.endRecord = record + 1;
    while (block.endRecord < records.size() && records[block.endRecord].Kind != textdiff::ckNone)
        ++block.endRecord;
    // A block's first line of a text is the number of that text's lines in the records before it
    // (the other index of an added or deleted record may lag behind): the line of the nearest
    // record before that has one, plus one.
    for (int side = 0; side < 2; ++side) {
        const textdiff::TChangeKind without = side == 0 ? textdiff::ckAdd : textdiff::ckDelete;
        auto index = [&](const textdiff::TCompareRec& r) {
            return static_cast<std::size_t>(side == 0 ? r.oldIndex1 : r.oldIndex2);
        };
        std::size_t first = 0;
        for (std::size_t r = block.firstRecord; r-- > 0;)
            if (records[r].Kind != without) {
                first = index(records[r]) + 1;
                break;
            }
        std::size_t count = 0;
        for (std::size_t r = block.firstRecord; r < block.endRecord; ++r)
            count += records[r].Kind != without;
        block.firstLine[side] = first;
        block.endLine[side] = first + count;
    }
    return block;
}

std::optional<std::size_t> PreviousChange(const std::vector<textdiff::TCompareRec>& records, std::size_t record,
                                          const IgnoredChanges* ignored)
{
    if (record == 0 || record >= records.size())
        return std::nullopt;
    const auto kind = [&](std::size_t i) {
        return ignored && !ignored->Empty() && ignored->Contains(i) ? textdiff::ckNone : records[i].Kind;
    };
    std::size_t r = record;
    const textdiff::TChangeKind k = kind(r);
    while (r > 0 && kind(r) == k)
        --r;
    while (r > 0 && kind(r) == textdiff::ckNone)
        --r;
    return r;
}

std::optional<std::size_t> NextChange(const std::vector<textdiff::TCompareRec>& records, std::size_t record,
                                      const IgnoredChanges* ignored)
{
    if (records.empty() || record >= records.size() - 1)
        return std::nullopt;
    const std::size_t last = records.size() - 1;
    const auto kind = [&](std::size_t i) {
        return ignored && !ignored->Empty() && ignored->Contains(i) ? textdiff::ckNone : records[i].Kind;
    };
    std::size_t r = record;
    const textdiff::TChangeKind k = kind(r);
    while (r < last && kind(r) == k)
        ++r;
    while (r < last && kind(r) == textdiff::ckNone)
        ++r;
    return r;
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
