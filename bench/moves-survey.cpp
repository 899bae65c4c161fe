// Counts the moved blocks found in pairs of file versions under several minimum sizes, and how
// many of them look coincidental, for docs/moved-blocks.md (bench/moves-survey.sh makes the pairs).
//
//   moves-survey [--show LINES CHARS] < PAIRS      PAIRS: one "OLD NEW" pair of file names a line
//
// A move is counted as coincidental when none of its moved lines stands exactly once in each
// version: a block of lines such as "}", "return true;" or "break;" that turn up everywhere. A
// move with a line that stands once in each version carried that line from one place to another.
// --show prints every move of one rule, the coincidental ones marked, to read them through.
#include "core/compare/MovedBlocks.h"
#include "core/compare/TextComparison.h"
#include "core/files/TextFile.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Tally {
    core::MoveRules rules;
    long moves = 0, coincidental = 0, lines = 0;
};

std::string Utf8(const std::u16string& s)
{
    std::string out;
    core::EncodeUtf8(s, out);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<Tally> tallies;
    bool show = false;
    if (argc == 4 && std::strcmp(argv[1], "--show") == 0) {
        show = true;
        tallies.push_back({{std::atoi(argv[2]), std::atoi(argv[3])}});
    } else {
        for (int lines : {1, 2, 3, 4})
            for (int chars : {0, 10, 20, 40})
                tallies.push_back({{lines, chars}});
    }
    long pairs = 0, changedLines = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string oldName, newName;
        if (!(fields >> oldName >> newName))
            continue;
        core::TextComparison c;
        c.SetText(0, core::LinedText(core::ReadDecodedFile(oldName).text));
        c.SetText(1, core::LinedText(core::ReadDecodedFile(newName).text));
        if (!c.Run())
            continue;
        ++pairs;
        const textdiff::TDiffStats s = c.Stats();
        changedLines += s.adds + s.deletes + 2 * s.modifies;
        // how often each class stands in each version
        std::vector<int> in1(c.Classes(0).size() + c.Classes(1).size() + 1), in2(in1.size());
        for (std::uint32_t k : c.Classes(0))
            ++in1[k];
        for (std::uint32_t k : c.Classes(1))
            ++in2[k];
        for (Tally& t : tallies) {
            const core::MovedBlocks moves = core::FindMovedBlocks(c, t.rules);
            std::vector<char> carried(static_cast<std::size_t>(moves.Moves()));
            for (const core::MovedBlock& b : moves.Blocks())
                for (int i = 0; i < b.count; ++i) {
                    const std::uint32_t k = c.Classes(0)[static_cast<std::size_t>(b.line1 + i)];
                    if (in1[k] == 1 && in2[k] == 1)
                        carried[static_cast<std::size_t>(b.move)] = 1;
                }
            t.moves += moves.Moves();
            t.lines += moves.MovedLines();
            for (char k : carried)
                t.coincidental += !k;
            if (show)
                for (int m = 0; m < moves.Moves(); ++m) {
                    std::printf("=== %s %s move %d%s\n", oldName.c_str(), newName.c_str(), m,
                                carried[static_cast<std::size_t>(m)] ? "" : " COINCIDENTAL?");
                    for (const core::MovedBlock& b : moves.Blocks())
                        if (b.move == m)
                            for (int i = 0; i < b.count; ++i)
                                std::printf("%6d -> %6d  %s\n", b.line1 + i + 1, b.line2 + i + 1,
                                            Utf8(c.LineText(0, static_cast<std::size_t>(b.line1 + i))).c_str());
                }
        }
    }
    std::printf("%ld pairs, %ld changed lines\n", pairs, changedLines);
    std::printf("min lines  min chars  moves  coincidental  share  moved lines\n");
    for (const Tally& t : tallies)
        std::printf("%9d  %9d  %5ld  %12ld  %4.1f%%  %11ld\n", t.rules.minLines, t.rules.minChars, t.moves,
                    t.coincidental, t.moves ? 100.0 * t.coincidental / t.moves : 0.0, t.lines);
}
