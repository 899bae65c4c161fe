#include "ui/pane/PaneEdits.h"

#include "ui/pane/TextPane.h"

#include <algorithm>
#include <memory>

namespace {

// whether two buffers hold the same text, compared a slice at a time
bool SameText(const core::TextBuffer& a, const core::TextBuffer& b)
{
    if (a.Size() != b.Size() || a.LineCount() != b.LineCount())
        return false;
    constexpr std::size_t Slice = 4096;
    char16_t x[Slice], y[Slice];
    for (std::size_t pos = 0; pos < a.Size(); pos += Slice) {
        const std::size_t n = std::min(Slice, a.Size() - pos);
        a.Copy(pos, n, x);
        b.Copy(pos, n, y);
        if (!std::equal(x, x + n, y))
            return false;
    }
    return true;
}

} // namespace

void ReplacePaneLines(TTextPane& pane, std::size_t first, std::size_t end, std::u16string_view lines)
{
    // the lines' places from the pane's own line index
    const core::TextBuffer& text = pane.Text();
    const std::size_t size = text.Size();
    auto lineStart = [&](std::size_t line) { return line < text.LineCount() ? text.LineStart(line) : size; };
    std::size_t from = lineStart(first);
    const std::size_t to = lineStart(end);
    std::u16string_view insert = lines;
    std::u16string joined;
    const bool openEnd = size > 0 && text.At(size - 1) != u'\n'; // the last line has no break
    if (openEnd && to == size) {
        if (from == size) {
            // after a last line without a break: the break goes before the new lines
            if (lines.empty())
                return;
            joined = u"\n" + std::u16string(lines.substr(0, lines.size() - 1));
            insert = joined;
        } else if (lines.empty()) {
            // the last lines go, and with them the break before them
            from = from > 0 ? from - 1 : from;
        } else {
            insert = lines.substr(0, lines.size() - 1); // the new last line has no break either
        }
    }
    if (from == to && insert.empty())
        return;
    pane.ReplaceBlock(from, to - from, insert);
}

std::array<std::shared_ptr<const core::TextBuffer>, 2> SwapPaneTexts(TTextPane& a, TTextPane& b)
{
    if (SameText(a.Text(), b.Text()))
        return {};
    // one copy of each text, its line index with it; each pane's own text goes into its undo step
    auto copyOfA = std::make_shared<core::TextBuffer>();
    copyOfA->CopyFrom(a.Text());
    auto copyOfB = std::make_shared<core::TextBuffer>();
    copyOfB->CopyFrom(b.Text());
    a.TakeTextAsEdit(copyOfB);
    b.TakeTextAsEdit(copyOfA);
    return {copyOfB, copyOfA};
}
