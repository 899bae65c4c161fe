#pragma once

#include "core/compare/TextComparison.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// The colours of the result window as 0xRRGGBB: a row's line cells by its kind, and the changed
// characters of a modified row.
std::uint32_t KindRgb(textdiff::TChangeKind kind);
std::uint32_t ChangedCharsRgb(textdiff::TChangeKind kind);

// Text for HTML, as UTF-8: '<', '>', '&' and both quotes as entities; characters that would not
// show or would reorder what follows them (C0 and C1 controls, DEL, bidirectional marks,
// embeddings, overrides and isolates, the line and paragraph separators) shown visibly in a
// span of class "c": a C0 control as its control picture (U+2400 + code), the others as
// "U+XXXX". A tab stays a tab. A lone surrogate becomes U+FFFD.
void AppendHtmlEscaped(std::string& out, std::u16string_view text);
// The same without markup, for a place that shows none (the title): the control picture or
// "U+XXXX" as plain text.
void AppendHtmlEscapedPlain(std::string& out, std::u16string_view text);

// A report of a finished comparison as one self-contained HTML page (inline style sheet, no
// scripts, nothing fetched): the two names the caller gives (in the title too) and the counters
// at the top, then both texts aligned row by row with their line numbers, the line cells in the
// colours of the result window and the changed characters of modified rows marked as the window
// marks them. Names are shown as UTF-8 (bytes that are not UTF-8 as Latin-1).
std::string MakeHtmlReport(const TextComparison& comparison, std::string_view name1, std::string_view name2);

} // namespace core
