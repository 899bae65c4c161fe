/*
 * Presents a text pane to screen readers and other assistive tools as editable multi-line text.
 * RegisterPaneAccessibility installs a factory with Qt, which calls it for an object that needs an
 * interface. The interface keeps no text or caret of its own: calls read or change the pane
 * directly. Int offsets from Qt pass through Position on the way in, and the pane's sizes pass
 * through Offset on the way out. Reading by character, word, sentence or line goes through Around,
 * which picks the unit at, before or after an offset.
 */
#include "PaneAccessible.h"

#include "core/editing/TextDocument.h"
#include "ui/pane/TextPane.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

class PaneAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit PaneAccessible(TTextPane* pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

    // The cast holds because the constructor accepts nothing but a TTextPane.
    TTextPane* Pane() const { return static_cast<TTextPane*>(widget()); }

    // The result is a void pointer, so each cast must pick the right base first: with several
    // bases their addresses within the object differ, and returning plain this would hand over the
    // wrong one.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        // Value is the pane's whole contents; name, description and the rest come from the base
        // class.
        if (t == QAccessible::Value)
            return Pane()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t == QAccessible::Value)
            Pane()->ReplaceText(0, Pane()->CharacterCount(), text);
        else
            QAccessibleWidget::setText(t, text);
    }

    // ---- text

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // A pane has at most one selection, so index 0 is the only valid one. For any other index,
        // or with nothing selected, both offsets stay 0.
        if (selectionIndex != 0 || !Pane()->HasSelection())
            return;
        *startOffset = Offset(std::min(Pane()->CaretPosition(), Pane()->AnchorPosition()));
        *endOffset = Offset(std::max(Pane()->CaretPosition(), Pane()->AnchorPosition()));
    }
    int selectionCount() const override { return Pane()->HasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        // Setting the caret where it already stands drops the selection without moving it.
        if (selectionIndex == 0)
            Pane()->SetCaretPosition(Pane()->CaretPosition());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            Pane()->SetSelection(Position(startOffset), Position(endOffset));
    }
    int cursorPosition() const override { return Offset(Pane()->CaretPosition()); }
    void setCursorPosition(int position) override { Pane()->SetCaretPosition(Position(position)); }
    QString text(int startOffset, int endOffset) const override
    {
        // A reversed range becomes an empty one at its start: 5 to 2 gives from 5 and to 5.
        // Otherwise to - from would wrap round to a huge unsigned length.
        const std::size_t from = Position(startOffset), to = std::max(from, Position(endOffset));
        return Pane()->TextRange(from, to - from);
    }
    int characterCount() const override { return Offset(Pane()->CharacterCount()); }
    QRect characterRect(int offset) const override
    {
        // The pane answers in viewport coordinates, while Qt's accessibility interfaces expect
        // screen coordinates.
        const QRect r = Pane()->CharacterRect(Position(offset));
        return QRect(Pane()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint p = Pane()->viewport()->mapFromGlobal(point);
        // A point outside the visible text area has no offset, which is reported as -1.
        if (!Pane()->viewport()->rect().contains(p))
            return -1;
        return Offset(Pane()->PositionAt(p));
    }
    void scrollToSubstring(int startIndex, int) override
    {
        // Both ends are read first because moving the caret to scroll gives up the selection; they
        // are then put back in anchor, caret order so that its direction is kept.
        const std::size_t caret = Pane()->CaretPosition(), anchor = Pane()->AnchorPosition();
        Pane()->SetCaretPosition(Position(startIndex)); // scrolls there
        Pane()->SetSelection(anchor, caret);
    }
    // plain text: one run without attributes
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Lines come from the line index, characters, words and sentences from the line that holds
    // the offset: neither reads the whole text.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return Around(offset, type, -1, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return Around(offset, type, 1, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return Around(offset, type, 0, start, end);
    }

    // ---- editable text

    void deleteText(int startOffset, int endOffset) override
    {
        const std::size_t from = Position(startOffset), to = std::max(from, Position(endOffset));
        Pane()->ReplaceText(from, to - from, {});
    }
    void insertText(int offset, const QString& text) override { Pane()->ReplaceText(Position(offset), 0, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        const std::size_t from = Position(startOffset), to = std::max(from, Position(endOffset));
        Pane()->ReplaceText(from, to - from, text);
    }

private:
    // The pane counts in size_t and Qt in int; a larger position is held at INT_MAX instead of
    // turning negative.
    static int Offset(std::size_t pos) { return static_cast<int>(std::min<std::size_t>(pos, INT_MAX)); }
    // Brings any offset into the text: with 10 characters, -3 becomes 0 and 99 becomes 10, the end
    // position.
    std::size_t Position(int offset) const
    {
        return std::min(static_cast<std::size_t>(std::max(offset, 0)), Pane()->CharacterCount());
    }

    // Finds the unit at the offset (direction 0), before it (-1) or after it (1). When there is
    // none, the result is empty and start and end stay -1.
    QString Around(int offset, QAccessible::TextBoundaryType type, int direction, int* start, int* end) const
    {
        *start = *end = -1;
        const core::TextBuffer& text = Pane()->Text();
        // By the IAccessible2 convention -2 stands for the caret.
        if (offset == -2)
            offset = cursorPosition();
        // The offset just past the last character is accepted, since the caret can stand there.
        if (offset < 0 || offset > characterCount())
            return {};
        const std::size_t pos = Position(offset);
        // The whole text is one unit, so nothing lies before or after it.
        if (type == QAccessible::NoBoundary) {
            if (direction != 0)
                return {};
            *start = 0;
            *end = characterCount();
            return text.Empty() ? QString() : Pane()->toPlainText();
        }
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
            const qint64 line = static_cast<qint64>(text.LineOf(pos)) + direction;
            if (line < 0 || line >= static_cast<qint64>(text.LineCount()))
                return {};
            const std::size_t from = text.LineStart(static_cast<std::size_t>(line));
            // The line's range runs to the start of the next line and so includes its break. In
            // "ab\ncd" offset 1 gives 0 to 3, and offset 4 gives 3 to 5, where the last line ends
            // with the text.
            const std::size_t to = static_cast<std::size_t>(line) + 1 < text.LineCount()
                                       ? text.LineStart(static_cast<std::size_t>(line) + 1)
                                       : text.Size();
            *start = Offset(from);
            *end = Offset(to);
            return Pane()->TextRange(from, to - from);
        }
        // characters, words, sentences: within the line (a line break is a unit of its own)
        std::size_t at = pos;
        if (direction < 0) {
            const auto [a, b] = Unit(type, at);
            (void)b;
            if (a == 0)
                return {};
            // The character just before this unit lies in the previous one. In "ab\ncd" the
            // character before offset 3 is found from position 2, which is the line break.
            at = a - 1;
        } else if (direction > 0) {
            const auto [a, b] = Unit(type, at);
            (void)a;
            // At the end of the text the unit is empty, so there is nothing to step over.
            if (b >= text.Size() && b == at)
                return {};
            at = b;
        }
        // Reached at the end position, or when the step forward passed the last unit.
        if (at >= text.Size())
            return {};
        const auto [a, b] = Unit(type, at);
        *start = Offset(a);
        *end = Offset(b);
        return Pane()->TextRange(a, b - a);
    }

    // the unit of the given kind that holds pos
    std::pair<std::size_t, std::size_t> Unit(QAccessible::TextBoundaryType type, std::size_t pos) const
    {
        const core::TextBuffer& text = Pane()->Text();
        if (pos < text.Size() && text.At(pos) == u'\n')
            return {pos, pos + 1};
        if (type == QAccessible::CharBoundary) {
            // Goes by cursor positions instead of single UTF-16 units, so that a character made of
            // several is returned whole.
            const std::size_t a = core::CursorAtOrBefore(text, pos);
            return {a, core::NextCursor(text, a)};
        }
        const std::size_t line = text.LineOf(pos), lineStart = text.LineStart(line);
        const QString lineText = Pane()->TextRange(lineStart, text.LineLength(line));
        // The finder works on this line alone, so its positions count from lineStart. In the line
        // "one two", position 5 lies between the boundaries 4 and 7, giving "two".
        QTextBoundaryFinder finder(
            type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence, lineText);
        finder.setPosition(static_cast<qsizetype>(pos - lineStart));
        // A position already on a boundary begins its unit; stepping back from there would return
        // the unit before.
        qsizetype a = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
        finder.setPosition(static_cast<qsizetype>(pos - lineStart));
        qsizetype b = finder.toNextBoundary();
        if (a < 0)
            a = 0;
        // No boundary follows the end of the line. With the text "one" and pos 3 this gives the
        // empty unit 3 to 3, which Around relies on to recognise the end of the text.
        if (b < 0)
            b = lineText.size();
        return {lineStart + static_cast<std::size_t>(a), lineStart + static_cast<std::size_t>(b)};
    }
};

// Matches classes derived from TTextPane as well. Returning null for other objects lets Qt go on
// to its other factories; an interface that is returned belongs to Qt's accessibility cache.
QAccessibleInterface* PaneFactory(const QString&, QObject* object)
{
    if (auto* pane = qobject_cast<TTextPane*>(object))
        return new PaneAccessible(pane);
    return nullptr;
}

} // namespace

void RegisterPaneAccessibility()
{
    // The static is initialised once, so repeated calls install the factory a single time.
    static const bool registered = [] {
        QAccessible::installFactory(PaneFactory);
        return true;
    }();
    (void)registered;
}
