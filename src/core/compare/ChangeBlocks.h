#pragma once

#include "core/compare/TextComparison.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace core {

// A block of changes: a run of records that are not matches, and the lines of each text it
// holds. (A record is a row of the grid only while no unchanged lines are hidden.)
struct ChangeBlock {
    std::size_t firstRecord = 0, endRecord = 0;        // records [firstRecord, endRecord)
    std::array<std::size_t, 2> firstLine{}, endLine{}; // lines [firstLine, endLine) of each text
    bool operator==(const ChangeBlock&) const = default;
};

// The block of changes that holds a record; nothing for a match or a record past the end.
std::optional<ChangeBlock> ChangeBlockAt(const std::vector<textdiff::TCompareRec>& records, std::size_t record);

// Where Previous and Next go from a record. Here a block is a run of records of one kind, so
// that a modified record next to a deleted one starts a block of its own.
// Previous: the last record of the nearest block of changes before the block of record, or
// record 0 when there is none; nothing from record 0 or without records.
// Records of an ignored block (ignored, when given) count as matches: they are no stop.
std::optional<std::size_t> PreviousChange(const std::vector<textdiff::TCompareRec>& records, std::size_t record,
                                          const IgnoredChanges* ignored = nullptr);
// Next: the first record of the next block of changes after the block of record, or the last
// record when there is none; nothing from the last record (or past it) or without records.
std::optional<std::size_t> NextChange(const std::vector<textdiff::TCompareRec>& records, std::size_t record,
                                      const IgnoredChanges* ignored = nullptr);

// Lines [first, end) of a text, each followed by LF.
std::u16string LinesWithBreaks(const LinedText& text, std::size_t first, std::size_t end);

} // namespace core
