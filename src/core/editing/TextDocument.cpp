#include "TextDocument.h"

#include <algorithm>

namespace core {

void TextDocument::Assign(std::u16string text)
{
    FText.Assign(std::move(text));
    FHistory.Clear();
}

void TextDocument::AssignAscii(platform::LargeArray<char> text, std::size_t size)
{
    FText.AssignAscii(std::move(text), size);
    FHistory.Clear();
}

TextDocument::Change TextDocument::AssignAsStep(std::shared_ptr<TextBuffer> text, bool forgetEarlier)
{
    if (forgetEarlier)
        FHistory.Clear();
    FText.Swap(*text);
    FHistory.Record({0, {}, {}, Kind::Block, std::move(text)});
    return {0, true, 0, true};
}

TextDocument::Change TextDocument::Replace(std::size_t pos, std::size_t count, std::u16string_view text, Kind kind)
{
    pos = std::min(pos, FText.Size());
    count = std::min(count, FText.Size() - pos);
    Change change{FText.LineOf(pos), false, pos + text.size()};
    if (count == 0 && text.empty())
        return change;
    const std::size_t lines = FText.LineCount();
    // the whole text taken out is moved into the step, not copied (a pane cleared)
    std::u16string removed =
        pos == 0 && count == FText.Size() && kind != Kind::Block ? FText.Release() : FText.Text(pos, count);
    if (kind == Kind::Block) {
        FText.ReplaceKeepingAscii(pos, count, text);
    } else {
        FText.Erase(pos, count);
        FText.Insert(pos, text);
    }
    change.linesMoved =
        lines != FText.LineCount() || text.find(u'\n') != text.npos || removed.find(u'\n') != removed.npos;
    FHistory.Record({pos, std::move(removed), std::u16string(text), kind});
    return change;
}

TextDocument::Change TextDocument::Undo()
{
    if (!FHistory.CanUndo())
        return {};
    const bool whole = FHistory.UndoIsWhole();
    const std::size_t caret = FHistory.Undo(FText);
    return {FText.LineOf(caret), true, caret, whole};
}

TextDocument::Change TextDocument::Redo()
{
    if (!FHistory.CanRedo())
        return {};
    const bool whole = FHistory.RedoIsWhole();
    const std::size_t caret = FHistory.Redo(FText);
    return {FText.LineOf(caret), true, caret, whole};
}

} // namespace core

#include <QList>
#include <QString>
#include <QTextBoundaryFinder>

namespace core {

namespace {

constexpr std::size_t Around = 256; // code units looked at either side of a position

// The part of pos's line around it, and pos's place in it.
struct Window {
    std::size_t start = 0;
    QString text;
    qsizetype at = 0;
};

Window WindowAround(const TextBuffer& buffer, std::size_t pos)
{
    const std::size_t line = buffer.LineOf(pos);
    const std::size_t lineStart = buffer.LineStart(line), lineEnd = buffer.LineEnd(line);
    Window w;
    w.start = pos - std::min(pos - lineStart, Around);
    const std::size_t end = pos + std::min(lineEnd - pos, Around);
    w.text.resize(static_cast<qsizetype>(end - w.start));
    buffer.Copy(w.start, end - w.start, reinterpret_cast<char16_t*>(w.text.data()));
    w.at = static_cast<qsizetype>(pos - w.start);
    return w;
}

bool IsLineBreakAt(const TextBuffer& text, std::size_t pos)
{
    return pos < text.Size() && text.At(pos) == u'\n';
}

} // namespace

std::size_t NextCursor(const TextBuffer& text, std::size_t pos)
{
    if (pos >= text.Size())
        return text.Size();
    if (IsLineBreakAt(text, pos))
        return pos + 1;
    Window w = WindowAround(text, pos);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, w.text);
    finder.setPosition(w.at);
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? w.start + static_cast<std::size_t>(w.text.size()) : w.start + static_cast<std::size_t>(next);
}

std::size_t PreviousCursor(const TextBuffer& text, std::size_t pos)
{
    if (pos == 0)
        return 0;
    pos = std::min(pos, text.Size());
    if (IsLineBreakAt(text, pos - 1))
        return pos - 1;
    Window w = WindowAround(text, pos);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, w.text);
    finder.setPosition(w.at);
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? w.start : w.start + static_cast<std::size_t>(previous);
}

std::size_t CursorAtOrBefore(const TextBuffer& text, std::size_t pos)
{
    pos = std::min(pos, text.Size());
    if (pos == 0 || pos == text.Size() || IsLineBreakAt(text, pos) || IsLineBreakAt(text, pos - 1))
        return pos;
    Window w = WindowAround(text, pos);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, w.text);
    finder.setPosition(w.at);
    if (finder.isAtBoundary())
        return pos;
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? w.start : w.start + static_cast<std::size_t>(previous);
}

std::size_t BackspaceStart(const TextBuffer& text, std::size_t pos)
{
    const std::size_t start = PreviousCursor(text, pos);
    if (pos - start < 2)
        return start;
    const QString cluster = QString::fromStdU16String(text.Text(start, pos - start));
    auto isAccent = [](char32_t c) {
        const QChar::Category cat = QChar::category(c);
        const bool mark =
            cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
        const bool variation = (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
        return mark && !variation;
    };
    const QList<uint> points = cluster.toUcs4();
    if (points.size() < 2 || isAccent(points.front()) ||
        !std::all_of(points.begin() + 1, points.end(), [&](uint c) { return isAccent(c); }))
        return start;
    return pos - (points.back() > 0xFFFF ? 2 : 1); // the last mark alone
}

} // namespace core
