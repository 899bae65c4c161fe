#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

class TTextPane;
namespace core {
class TextBuffer;
}

// Replaces lines [first, end) of a pane (counted as a comparison counts them: a final line
// break starts no further line) with lines, each of which ends with LF, as one edit that the
// pane's Undo takes back. A pane without a line break at its end keeps it so.
void ReplacePaneLines(TTextPane& pane, std::size_t first, std::size_t end, std::u16string_view lines);

// Exchanges the texts of two panes, each as one edit its Undo takes back; the buffers the
// panes were given (TTextPane::TakeTextAsEdit), none when the texts were the same.
std::array<std::shared_ptr<const core::TextBuffer>, 2> SwapPaneTexts(TTextPane& a, TTextPane& b);
