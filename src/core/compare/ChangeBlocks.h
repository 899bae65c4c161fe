#pragma once

#include "core/compare/TextComparison.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace core {

// A block of changes: a run of rows that are not matches, and the lines of each text it holds.
struct ChangeBlock {
    std::size_t firstRow = 0, endRow = 0;              // rows [firstRow, endRow)
    std::array<std::size_t, 2> firstLine{}, endLine{}; // lines [firstLine, endLine) of each text
    bool operator==(const ChangeBlock&) const = default;
};

// The block of changes that holds row; nothing for a matching row or a row past the records.
std::optional<ChangeBlock> ChangeBlockAt(const std::vector<textdiff::TCompareRec>& records, std::size_t row);

// Lines [first, end) of a text, each followed by LF.
std::u16string LinesWithBreaks(const LinedText& text, std::size_t first, std::size_t end);

} // namespace core
