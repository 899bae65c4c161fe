#pragma once

#include "textdiff/DiffTypes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace core {

class TextComparison;

// What is taken for a moved block. A lone blank line, a "}" or a "break;" turns up deleted in one
// place and added in another all the time without having moved; a block counts only with at least
// minLines lines and minChars letters and digits in all (see docs/moved-blocks.md for how these
// were chosen).
struct MoveRules {
    std::int32_t minLines = 2;
    std::int32_t minChars = 20;
};

// A run of deleted lines of Text #1 that stands again, the same under the comparison's options,
// as a run of added lines of Text #2. A move that runs over unchanged lines (a brace the engine
// matched elsewhere) is several blocks with the same move number.
struct MovedBlock {
    std::int32_t line1 = 0, line2 = 0; // first line in Text #1 and in Text #2 (0-based)
    std::int32_t count = 0;            // lines
    std::int32_t record1 = 0;          // record of line1
    std::int32_t record2 = 0;          // record of line2
    std::int32_t move = 0;             // the move it belongs to, 0 to Moves() - 1, longest first
    bool operator==(const MovedBlock&) const = default;
};

// The moved blocks of one comparison, looked up by line on either side.
class MovedBlocks {
public:
    MovedBlocks() = default;
    explicit MovedBlocks(std::vector<MovedBlock> blocks);

    // in the order of Text #1; no two share a line
    const std::vector<MovedBlock>& Blocks() const { return FBlocks; }
    bool Empty() const { return FBlocks.empty(); }
    std::int64_t MovedLines() const { return FMovedLines; }
    // the number of moves (a move is one or more blocks)
    std::int32_t Moves() const { return FMoves; }
    // The block that holds line `line` of a text (side 0: Text #1, 1: Text #2), as an index into
    // Blocks(), or -1.
    std::int32_t BlockAt(int side, std::int32_t line) const;
    // Where line1 of Text #1 went in Text #2, and where line2 of Text #2 came from; -1 if it did not move.
    std::int32_t MovedTo(std::int32_t line1) const;
    std::int32_t MovedFrom(std::int32_t line2) const;
    // The record that holds the other end of the moved line of `side` in record `record`, or -1.
    std::int32_t OtherEnd(std::span<const textdiff::TCompareRec> records, std::int32_t record, int side) const;

private:
    std::vector<MovedBlock> FBlocks;
    std::vector<std::int32_t> FByLine2; // indexes into FBlocks in the order of Text #2
    std::int64_t FMovedLines = 0;
    std::int32_t FMoves = 0;
};

// The letters and digits of a line of Text #1; asked only for lines of candidate blocks.
using LineWeight = std::function<std::int32_t(std::int32_t line1)>;

// Pairs runs of deleted lines with equal runs of added lines, from the records and the class
// numbers of every line (equal exactly for lines equal under the options; the records carry them
// too, int1 and int2). The halves of a modified record count as a deleted and an added line. A run
// goes on over a few unchanged lines when the same lines stand between at both ends. Whole runs
// and parts of runs are paired, longest first; each line is in at most one block. A window of
// minLines changed lines of every deleted run is hashed and looked up from the added runs, so the
// work grows with the changed lines; a window that stands more than a few times on the deleted side
// (runs of blank lines, closing braces) starts no pairing, though pairings found elsewhere run
// through it.
MovedBlocks FindMovedBlocks(std::span<const textdiff::TCompareRec> records, std::span<const std::uint32_t> classes1,
                            std::span<const std::uint32_t> classes2, const MoveRules& rules, const LineWeight& weight);
// The same over a finished comparison, weighing its lines.
MovedBlocks FindMovedBlocks(const TextComparison& comparison, const MoveRules& rules = {});

// The letters and digits of a line.
std::int32_t LettersAndDigits(std::u16string_view line);

} // namespace core
