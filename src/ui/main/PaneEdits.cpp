#include "ui/main/PaneEdits.h"

#include "ui/main/TextPane.h"

#include <QString>

#include <algorithm>

namespace {

QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// Where line `line` begins in text (its size past the last line).
std::size_t LineStart(std::u16string_view text, std::size_t line)
{
    std::size_t pos = 0;
    for (std::size_t k = 0; k < line; ++k) {
        const std::size_t lf = text.find(u'\n', pos);
        if (lf == std::u16string_view::npos)
            return text.size();
        pos = lf + 1;
    }
    return pos;
}

} // namespace

void ReplacePaneLines(TTextPane& pane, std::size_t first, std::size_t end, std::u16string_view lines)
{
    const std::u16string_view text = pane.TextView();
    std::size_t from = LineStart(text, first);
    const std::size_t to = LineStart(text, end);
    std::u16string_view insert = lines;
    std::u16string joined;
    const bool openEnd = !text.empty() && text.back() != u'\n'; // the last line has no break
    if (openEnd && to == text.size()) {
        if (from == text.size()) {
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
    pane.SetSelection(from, to);
    pane.insertPlainText(ToQString(insert));
}

void SwapPaneTexts(TTextPane& a, TTextPane& b)
{
    const QString textA = a.toPlainText();
    const QString textB = b.toPlainText();
    for (auto [pane, text] : {std::pair<TTextPane*, const QString*>{&a, &textB}, {&b, &textA}}) {
        if (pane->toPlainText() == *text)
            continue;
        pane->selectAll();
        pane->insertPlainText(*text);
        pane->SetCaretPosition(0);
        pane->EnsureCaretVisible();
    }
}
