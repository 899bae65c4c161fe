#pragma once

#include "core/compare/LineFilters.h"
#include "core/compare/TextComparison.h"

#include <array>
#include <cstdint>
#include <vector>

namespace core {

// The blocks of changes (runs of records that are not matches) whose lines are all ignorable:
// blank when options.ignoreBlankLines (empty, or only white space when white space at line end
// or more is ignored), or matched by one of the line filters. The lines as they are, before
// any substitution.
IgnoredChanges FindIgnoredChanges(const std::vector<textdiff::TCompareRec>& records,
                                  const std::array<LinedText, 2>& texts, const CompareOptions& options,
                                  const CompiledFilters* filters);

// The counters without the ignored records.
textdiff::TDiffStats CountedStats(textdiff::TDiffStats stats, const IgnoredChanges& ignored);

// Numbers the lines of both texts after the substitution filters (and then the line options):
// equal numbers exactly for equal lines. The texts may be UTF-8 or UTF-16; large ones are
// done on two threads.
void NumberSubstitutedLines(const std::array<LinedText, 2>& texts, const CompiledFilters& filters,
                            const textdiff::TLineOptions& lineOptions,
                            std::array<std::vector<std::uint32_t>, 2>& classes);

// The same for two UTF-8 texts with any options (their lines are compared as UTF-8 keys, with
// the class numbers their UTF-16 forms would get), and for UTF-16 texts with substitutions.
void NumberKeyedLines(const std::array<LinedText, 2>& texts, const CompiledFilters* filters,
                      const textdiff::TLineOptions& lineOptions, std::array<std::vector<std::uint32_t>, 2>& classes);

// Makes the numbers of lines that are equal but end differently differ (the line end of the
// last line may be none): numbers stay small, equal exactly for equal lines with equal line
// ends. With stripTrailingCr CR LF counts as LF.
void NumberLineEnds(const std::array<LinedText, 2>& texts, bool stripTrailingCr,
                    std::array<std::vector<std::uint32_t>, 2>& classes);

} // namespace core
