/*
 * Shows and edits plain text in a scrolling widget. Typed keys, committed input method text,
 * pastes and dropped text end in Replace, which changes the document and finishes in AfterEdit;
 * undo and redo finish there as well, while setting a whole text ends in TextSet. Caret and anchor
 * are offsets into the buffer with the selection between them, and MoveCaret scrolls to the caret,
 * restarts its blinking and reports the move. FLayout turns offsets into pixels and back, and has
 * to hear of a change before it is asked to measure the new text. Painting may widen the
 * horizontal range as wider lines come into view.
 */
#include "TextPane.h"

#include "ui/pane/PaneAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal Margin = 4; // around the text, as in the platform's edit fields

// The view borrows the string's storage, so it must not outlive s or a change to it.
std::u16string_view View(const QString& s)
{
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

// Character classes for word moves and double-click selection; joiners and variation
// selectors belong to the word they stand in.
int WordClass(char16_t c)
{
    if (c == u' ' || c == u'\t')
        return 0;
    const QChar q(c);
    const bool joining = c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
    // 0 is blank, 1 is part of a word and 2 is the rest, such as punctuation. Both halves of a
    // surrogate pair count as word units, so an emoji next to letters belongs to their word.
    return q.isLetterOrNumber() || c == u'_' || q.isSurrogate() || q.isMark() || joining ? 1 : 2;
}

// Web links and other URLs that are not files are left out; no mime data gives an empty list.
QStringList LocalFiles(const QMimeData* mime)
{
    QStringList files;
    if (mime && mime->hasUrls())
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

// A pane's selection as the primary selection: read from the pane only when pasted, and only
// while the pane still holds the text that was selected.
class SelectionData : public QMimeData {
public:
    // A null text means "read it later"; the edit count taken here tells then whether the offsets
    // still fit.
    SelectionData(TTextPane* pane, std::size_t from, std::size_t to, QString text)
        : FPane(pane), FFrom(from), FTo(to), FEdits(pane->EditCount()), FText(std::move(text))
    {
    }
    QStringList formats() const override { return {QStringLiteral("text/plain;charset=utf-8")}; }
    bool hasFormat(const QString& mimeType) const override { return mimeType.startsWith(u"text/plain"); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        if (!hasFormat(mimeType))
            return {};
        // The first request fills FText, and later ones get the same text even if the pane has
        // been edited since. If an edit came before the first request, the result stays a null
        // string.
        if (FText.isNull() && FPane && FPane->EditCount() == FEdits)
            FText = FPane->TextRange(FFrom, FTo - FFrom);
        return FText;
    }

private:
    // The clipboard owns this object and may keep it longer than the pane lives.
    QPointer<TTextPane> FPane;
    std::size_t FFrom, FTo;
    std::uint64_t FEdits;
    mutable QString FText;
};

} // namespace

// The function takes over the data: the clipboard becomes its owner, or it is deleted where there
// is no primary selection. A replacement must do one or the other as well.
std::function<void(QMimeData*)> TTextPane::SetPrimarySelection = [](QMimeData* data) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection())
        clipboard->setMimeData(data, QClipboard::Selection);
    else
        delete data;
};

// FLayout keeps a reference to the document's buffer, so FDoc has to be constructed before it.
TTextPane::TTextPane(QWidget* parent) : QAbstractScrollArea(parent), FLayout(FDoc.Buffer())
{
    RegisterPaneAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // With both bars permanently there, a change of the scroll range does not resize the viewport
    // and so cannot set off another round of measuring.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setAcceptDrops(true);
    setAcceptDrops(true);
    FLayout.SetFont(font());
    FLayout.SetMarkColor(palette().color(QPalette::PlaceholderText));
    MeasureWidth();
}

TTextPane::~TTextPane() = default;

QString TTextPane::toPlainText() const
{
    return TextRange(0, CharacterCount());
}

// Out of range values are cut down rather than refused, so callers may ask beyond the end; a start
// past the end gives an empty string.
QString TTextPane::TextRange(std::size_t pos, std::size_t count) const
{
    pos = std::min(pos, CharacterCount());
    // Compared with what is left instead of adding pos and count, which could overflow for a huge
    // count.
    count = std::min(count, CharacterCount() - pos);
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    Text().Copy(pos, count, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

void TTextPane::setPlainText(const QString& text)
{
    SetText(core::WithLfBreaks(View(text)));
}

// Takes the text as it stands, while setPlainText passes its text through WithLfBreaks first. The
// composition ends before the assignment because its line is looked up in the old text.
void TTextPane::SetText(std::u16string text)
{
    EndPreedit();
    FDoc.Assign(std::move(text));
    TextSet();
}

void TTextPane::SetAsciiText(platform::LargeArray<char> text, std::size_t size)
{
    EndPreedit();
    FDoc.AssignAscii(std::move(text), size);
    TextSet();
}

// Resets the pane as SetText does, though the document takes the new text through AssignAsStep.
void TTextPane::TakeTextAsEdit(std::shared_ptr<core::TextBuffer> text, bool forgetEarlier)
{
    EndPreedit();
    FDoc.AssignAsStep(std::move(text), forgetEarlier);
    TextSet();
}

// Hands the text on unchanged under the Block kind; ReplaceText is the one that passes it through
// WithLfBreaks.
void TTextPane::ReplaceBlock(std::size_t pos, std::size_t count, std::u16string_view text)
{
    pos = std::min(pos, CharacterCount());
    Replace(pos, std::min(count, CharacterCount() - pos), text, core::EditHistory::Kind::Block);
}

void TTextPane::TextSet()
{
    // Makes a primary selection that has not been read yet worthless, as its offsets belong to the
    // old text.
    ++FEditCount;
    FCaret = FAnchor = 0;
    FGoalX = -1;
    // Forgets the layouts of the old text, so it has to come before anything asks for a position
    // in pixels.
    MeasureWidth();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent reset(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&reset);
    }
    // Sent last, so that listeners find the caret, width and scroll bars already reset.
    emit textChanged();
}

// Removes the text as an edit through Replace instead of assigning an empty one; a pane that is
// empty already sends no signal.
void TTextPane::clear()
{
    Replace(0, CharacterCount(), {}, core::EditHistory::Kind::Other);
}

// ---- editing

void TTextPane::Replace(std::size_t pos, std::size_t count, std::u16string_view text, core::EditHistory::Kind kind)
{
    // An edit that changes nothing leaves the selection alone and sends no textChanged.
    if (count == 0 && text.empty())
        return;
    const bool accessible = QAccessible::isActive();
    // The removed text can be read only before the change. The copy is made just for a screen
    // reader, since it may be large.
    const QString removed = accessible ? TextRange(pos, count) : QString();
    // The order is fixed: the layout looks at the old text, then the document changes, then
    // AfterEdit tells the layout to drop what no longer holds.
    FLayout.Replacing(pos, count, text);
    const core::TextDocument::Change change = FDoc.Replace(pos, count, text, kind);
    FCaret = FAnchor = change.caret;
    FGoalX = -1;
    // The caret is set by now, as AfterEdit scrolls to it.
    AfterEdit(change);
    if (accessible) {
        const QString inserted = TextRange(pos, text.size());
        // Nothing removed is reported as an insertion, nothing inserted as a removal, and both
        // together as an update.
        if (removed.isEmpty()) {
            QAccessibleTextInsertEvent e(this, static_cast<int>(pos), inserted);
            QAccessible::updateAccessibility(&e);
        } else if (inserted.isEmpty()) {
            QAccessibleTextRemoveEvent e(this, static_cast<int>(pos), removed);
            QAccessible::updateAccessibility(&e);
        } else {
            QAccessibleTextUpdateEvent e(this, static_cast<int>(pos), removed, inserted);
            QAccessible::updateAccessibility(&e);
        }
        QAccessibleTextCursorEvent moved(this, static_cast<int>(FCaret));
        QAccessible::updateAccessibility(&moved);
    }
}

// The common end of edits, undo and redo. The caller must have put FCaret at its new place,
// because the touched lines are counted up to it and the view is scrolled to it.
void TTextPane::AfterEdit(const core::TextDocument::Change& change)
{
    ++FEditCount;
    // Has to come before the LineWidth calls below, which would otherwise answer from stale
    // layouts.
    FLayout.Edited(change.firstLine, change.linesMoved);
    if (IsEmpty()) {
        FContentWidth = 0; // a cleared pane scrolls no more
    } else if (change.linesMoved) {
        // the widest of the lines touched widens the scroll range (a pasted text can hold many)
        const std::size_t last = std::min(Text().LineOf(FCaret), change.firstLine + 100000);
        // The widest line is guessed from the number of units, so one line is laid out instead of
        // thousands. A line missed here still widens the range when it is painted to its end.
        std::size_t widest = change.firstLine;
        for (std::size_t l = change.firstLine + 1; l <= last; ++l)
            if (Text().LineLength(l) > Text().LineLength(widest))
                widest = l;
        ExtendWidth(FLayout.LineWidth(widest));
    } else {
        ExtendWidth(FLayout.LineWidth(change.firstLine));
    }
    UpdateScrollBars();
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
    UpdateInputMethod();
    emit textChanged();
}

// Without a selection both offsets are equal, and this is a plain insertion at the caret.
void TTextPane::ReplaceSelection(std::u16string_view text, core::EditHistory::Kind kind)
{
    const std::size_t from = std::min(FCaret, FAnchor);
    Replace(from, std::max(FCaret, FAnchor) - from, text, kind);
}

void TTextPane::ReplaceText(std::size_t pos, std::size_t count, const QString& text)
{
    pos = std::min(pos, CharacterCount());
    Replace(pos, std::min(count, CharacterCount() - pos), core::WithLfBreaks(View(text)),
            core::EditHistory::Kind::Other);
}

// Typing over a selection is filed as Other, because that step also removes text; plain insertions
// are filed as Typing.
void TTextPane::TypeText(const QString& text)
{
    ReplaceSelection(core::WithLfBreaks(View(text)),
                     HasSelection() ? core::EditHistory::Kind::Other : core::EditHistory::Kind::Typing);
}

void TTextPane::insertPlainText(const QString& text)
{
    ReplaceSelection(core::WithLfBreaks(View(text)), core::EditHistory::Kind::Other);
}

void TTextPane::RemoveSelectedText()
{
    ReplaceSelection({}, core::EditHistory::Kind::Other);
}

QString TTextPane::SelectedText() const
{
    const std::size_t from = std::min(FCaret, FAnchor);
    return TextRange(from, std::max(FCaret, FAnchor) - from);
}

void TTextPane::cut()
{
    if (!HasSelection())
        return;
    copy();
    RemoveSelectedText();
}

void TTextPane::copy()
{
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

void TTextPane::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    // An empty clipboard, or one without text, must not delete the selection.
    if (!text.isEmpty())
        insertPlainText(text);
}

void TTextPane::selectAll()
{
    SetSelection(0, CharacterCount());
}

void TTextPane::undo()
{
    // With nothing to undo a running composition goes on. Otherwise it has to end while its text
    // is still there, as clearing it looks up its line.
    if (!FDoc.CanUndo())
        return;
    EndPreedit();
    AfterHistoryStep(FDoc.Undo());
}

void TTextPane::redo()
{
    if (!FDoc.CanRedo())
        return;
    EndPreedit();
    AfterHistoryStep(FDoc.Redo());
}

// An undo or redo: the caret where the step puts it, the width measured again for another text,
// and a screen reader told.
void TTextPane::AfterHistoryStep(const core::TextDocument::Change& change)
{
    FCaret = FAnchor = change.caret;
    // A step that swaps the whole text makes the old content width and layouts meaningless; this
    // must happen before AfterEdit measures the new lines.
    if (change.wholeText)
        MeasureWidth(); // another text: its own width
    AfterEdit(change);
    // Replace describes its change piece by piece; here a general notice that the text was updated
    // has to do.
    if (QAccessible::isActive()) {
        QAccessibleEvent e(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&e);
    }
}

// ---- caret and selection

void TTextPane::SetSelection(std::size_t anchor, std::size_t caret)
{
    // FAnchor is overwritten before MoveCaret runs, so the old value is passed along for comparing
    // the selections.
    const std::size_t oldAnchor = FAnchor;
    FAnchor = std::min(anchor, CharacterCount());
    MoveCaret(std::min(caret, CharacterCount()), true, false, oldAnchor);
}

// With select the anchor stays and the selection stretches to pos; without it the anchor follows.
// keepColumn spares FGoalX for runs of vertical moves, and oldAnchor is needed when the caller has
// already moved the anchor.
void TTextPane::MoveCaret(std::size_t pos, bool select, bool keepColumn, std::size_t oldAnchor)
{
    if (oldAnchor == NoPosition)
        oldAnchor = FAnchor;
    const std::size_t oldCaret = FCaret;
    FCaret = pos;
    if (!select)
        FAnchor = pos;
    if (!keepColumn)
        FGoalX = -1;
    FDoc.Seal();
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
    UpdateInputMethod();
    SelectionMoved(oldAnchor, oldCaret);
}

void TTextPane::SelectionMoved(std::size_t oldAnchor, std::size_t oldCaret)
{
    // the mouse hands its selection over when the button is released
    if (HasSelection() && !FSelecting && (oldAnchor != FAnchor || oldCaret != FCaret))
        PublishSelection();
    if (QAccessible::isActive()) {
        if (oldCaret != FCaret) {
            QAccessibleTextCursorEvent e(this, static_cast<int>(FCaret));
            QAccessible::updateAccessibility(&e);
        }
        // Compares the ends and not the roles: swapping caret and anchor over the same text moves
        // the caret but not the range.
        const bool rangeMoved = std::min(oldAnchor, oldCaret) != std::min(FAnchor, FCaret) ||
                                std::max(oldAnchor, oldCaret) != std::max(FAnchor, FCaret);
        // A selection that has just been dropped is reported too, with equal ends; moving a bare
        // caret is not.
        if (rangeMoved && (HasSelection() || oldAnchor != oldCaret)) {
            QAccessibleTextSelectionEvent e(this, static_cast<int>(std::min(FAnchor, FCaret)),
                                            static_cast<int>(std::max(FAnchor, FCaret)));
            e.setCursorPosition(static_cast<int>(FCaret));
            QAccessible::updateAccessibility(&e);
        }
    }
}

void TTextPane::PublishSelection()
{
    const std::size_t from = std::min(FAnchor, FCaret), to = std::max(FAnchor, FCaret);
    // a small selection is copied at once, a large one read when pasted
    const QString text = to - from <= 65536 ? TextRange(from, to - from) : QString();
    // A null text makes SelectionData read from the pane on demand, which saves copying millions
    // of characters for a selection nobody pastes.
    SetPrimarySelection(new SelectionData(this, from, to, text));
}

void TTextPane::UpdateInputMethod()
{
    // an input method's window follows the caret
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImAnchorPosition |
                                               Qt::ImSurroundingText);
}

// Scrolls no further than needed vertically, but with some room to spare horizontally.
void TTextPane::EnsureCaretVisible()
{
    const std::size_t line = Text().LineOf(FCaret);
    QScrollBar* v = verticalScrollBar();
    const int visible = VisibleLines();
    if (static_cast<qint64>(line) < v->value())
        v->setValue(static_cast<int>(line));
    else if (static_cast<qint64>(line) >= v->value() + visible)
        v->setValue(static_cast<int>(line) - visible + 1);

    const qreal x = FLayout.XOf(FCaret, FPreeditCursor);
    // The range must grow before the bar is moved, since a scroll bar cuts its value down to its
    // range. While composing, the whole composed text gets room and not just the part before its
    // cursor.
    ExtendWidth(FLayout.PreeditText().isEmpty() ? x
                                                : FLayout.XOf(FCaret, static_cast<int>(FLayout.PreeditText().size())));
    QScrollBar* h = horizontalScrollBar();
    const qreal width = viewport()->width() - 2 * Margin - 1;
    // Jumps so that a quarter of the width stays free beyond the caret, which saves scrolling at
    // each typed character. With a width of 400 and the caret at 1000 the bar goes to 700, and the
    // caret stands 300 pixels in.
    if (x < h->value())
        h->setValue(static_cast<int>(std::max<qreal>(0, x - width / 4)));
    else if (x > h->value() + width)
        h->setValue(static_cast<int>(std::ceil(x - width + width / 4)));
}

// Goes back over blanks and then over one run of the same class: in "one  two" from 5 over the
// blanks to 3, then over the word to 0. It stops at the start of the line, so indentation is a
// step of its own.
std::size_t TTextPane::WordStart(std::size_t pos) const
{
    const std::size_t lineStart = Text().LineStart(Text().LineOf(pos));
    if (pos == lineStart)
        return pos == 0 ? 0 : pos - 1; // to the end of the line above
    while (pos > lineStart && WordClass(Text().At(pos - 1)) == 0)
        --pos;
    if (pos == lineStart)
        return pos;
    const int cls = WordClass(Text().At(pos - 1));
    while (pos > lineStart && WordClass(Text().At(pos - 1)) == cls)
        --pos;
    // Classes are told by single units, so the run can begin inside a cluster; the caret must not
    // stand there.
    return core::CursorAtOrBefore(Text(), pos);
}

// Goes over the run at pos and then over the blanks behind it: in "one  two" from 0 to 3 and on to
// 5, the start of the next word.
std::size_t TTextPane::WordEnd(std::size_t pos) const
{
    const std::size_t lineEnd = Text().LineEnd(Text().LineOf(pos));
    if (pos == lineEnd)
        return pos == CharacterCount() ? pos : pos + 1; // to the start of the line below
    const int cls = WordClass(Text().At(pos));
    while (pos < lineEnd && WordClass(Text().At(pos)) == cls)
        ++pos;
    while (pos < lineEnd && WordClass(Text().At(pos)) == 0)
        ++pos;
    // A stop inside a cluster is moved forward, since moving back could leave the caret where it
    // was.
    const std::size_t before = core::CursorAtOrBefore(Text(), pos);
    return before == pos ? pos : core::NextCursor(Text(), before);
}

// The run of one class around pos, for double-clicks and dragging by words. An empty line gives an
// empty range.
std::pair<std::size_t, std::size_t> TTextPane::WordAt(std::size_t pos) const
{
    const std::size_t line = Text().LineOf(pos), start = Text().LineStart(line), end = Text().LineEnd(line);
    // A click behind the last character means that character.
    if (pos == end && pos > start)
        pos = core::PreviousCursor(Text(), pos);
    std::size_t a = pos, b = pos;
    if (pos < end) {
        const int cls = WordClass(Text().At(pos));
        while (a > start && WordClass(Text().At(a - 1)) == cls)
            --a;
        while (b < end && WordClass(Text().At(b)) == cls)
            ++b;
        // a cluster is never cut, even where its parts are of different classes (a flag, a
        // keycap)
        a = core::CursorAtOrBefore(Text(), a);
        if (core::CursorAtOrBefore(Text(), b) != b)
            b = core::NextCursor(Text(), core::CursorAtOrBefore(Text(), b));
        if (a == b)
            b = core::NextCursor(Text(), a);
    }
    return {a, b};
}

std::pair<std::size_t, std::size_t> TTextPane::LineAt(std::size_t pos) const
{
    // the line with its line break
    const std::size_t line = Text().LineOf(pos);
    // The last line has no line break to take along and ends with the text.
    const std::size_t end = line + 1 < LineCount() ? Text().LineStart(line + 1) : CharacterCount();
    return {Text().LineStart(line), end};
}

// ---- keys

bool TTextPane::event(QEvent* event)
{
    // Qt asks with this event before it triggers a shortcut; accepting it makes the key arrive as
    // an ordinary key press.
    if (event->type() == QEvent::ShortcutOverride) {
        // the pane's own keys go before the window's shortcuts
        auto* key = static_cast<QKeyEvent*>(event);
        static const QKeySequence::StandardKey own[] = {QKeySequence::Copy,
                                                        QKeySequence::Cut,
                                                        QKeySequence::Paste,
                                                        QKeySequence::Undo,
                                                        QKeySequence::Redo,
                                                        QKeySequence::SelectAll,
                                                        QKeySequence::Delete,
                                                        QKeySequence::DeleteEndOfWord,
                                                        QKeySequence::DeleteStartOfWord,
                                                        QKeySequence::MoveToNextWord,
                                                        QKeySequence::MoveToPreviousWord,
                                                        QKeySequence::SelectNextWord,
                                                        QKeySequence::SelectPreviousWord,
                                                        QKeySequence::MoveToStartOfDocument,
                                                        QKeySequence::MoveToEndOfDocument,
                                                        QKeySequence::SelectStartOfDocument,
                                                        QKeySequence::SelectEndOfDocument};
        const QKeyCombination combination = key->keyCombination();
        bool mine = std::any_of(std::begin(own), std::end(own), [key](auto k) { return key->matches(k); }) ||
                    combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
                    combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
        const QString text = key->text();
        // Printable keys are claimed too, or a window shortcut on a single letter would swallow
        // typing. Control alone marks a command, while Control with Alt is how AltGr can arrive,
        // and that types characters.
        if (!mine && !text.isEmpty() && text.at(0).isPrint() &&
            (!(key->modifiers() & Qt::ControlModifier) || (key->modifiers() & Qt::AltModifier)))
            mine = true;
        if (mine) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TTextPane::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(event))
        event->accept();
    else
        event->ignore(); // Esc and the like go on to the window
}

// Tries the bindings from top to bottom and returns false for a key it has no use for, so that
// keyPressEvent can pass it on.
bool TTextPane::HandleKey(QKeyEvent* e)
{
    using K = QKeySequence;
    using Kind = core::EditHistory::Kind;
    // Taken before a branch changes the text or the caret; they describe the state when the key
    // was pressed.
    const std::size_t size = CharacterCount();
    const std::size_t line = Text().LineOf(FCaret);
    auto next = [&](std::size_t p) { return core::NextCursor(Text(), p); };
    auto prev = [&](std::size_t p) { return core::PreviousCursor(Text(), p); };
    auto vertical = [&](qint64 lines, bool select) {
        if (FGoalX < 0)
            FGoalX = XOf(FCaret);
        const qint64 target =
            std::clamp<qint64>(static_cast<qint64>(line) + lines, 0, static_cast<qint64>(LineCount()) - 1);
        const qreal goal = FGoalX;
        MoveCaret(PositionAt(static_cast<std::size_t>(target), goal), select, true);
    };
    // An arrow key without Shift drops a selection by going to the end it points to, instead of
    // moving by a character.
    const std::size_t from = std::min(FCaret, FAnchor), to = std::max(FCaret, FAnchor);
    const QKeyCombination combination = e->keyCombination();
    // both redo keys, whatever the desktop's own is
    const bool redoKey = e->matches(K::Redo) || combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
                         combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);

    if (e->matches(K::SelectAll))
        selectAll();
    else if (e->matches(K::Copy))
        copy();
    else if (e->matches(K::Cut))
        cut();
    else if (e->matches(K::Paste))
        paste();
    else if (redoKey)
        redo();
    else if (e->matches(K::Undo))
        undo();
    else if (e->matches(K::MoveToNextChar))
        MoveCaret(HasSelection() ? to : next(FCaret), false);
    else if (e->matches(K::MoveToPreviousChar))
        MoveCaret(HasSelection() ? from : prev(FCaret), false);
    else if (e->matches(K::SelectNextChar))
        MoveCaret(next(FCaret), true);
    else if (e->matches(K::SelectPreviousChar))
        MoveCaret(prev(FCaret), true);
    else if (e->matches(K::MoveToNextWord) || e->matches(K::SelectNextWord))
        MoveCaret(WordEnd(FCaret), e->matches(K::SelectNextWord));
    else if (e->matches(K::MoveToPreviousWord) || e->matches(K::SelectPreviousWord))
        MoveCaret(WordStart(FCaret), e->matches(K::SelectPreviousWord));
    else if (e->matches(K::MoveToNextLine) || e->matches(K::SelectNextLine))
        vertical(1, e->matches(K::SelectNextLine));
    else if (e->matches(K::MoveToPreviousLine) || e->matches(K::SelectPreviousLine))
        vertical(-1, e->matches(K::SelectPreviousLine));
    else if (e->matches(K::MoveToNextPage) || e->matches(K::SelectNextPage)) {
        // The view moves by a page before the caret does, so the caret keeps its row on the screen
        // where the text is long enough.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + VisibleLines());
        vertical(VisibleLines(), e->matches(K::SelectNextPage));
    } else if (e->matches(K::MoveToPreviousPage) || e->matches(K::SelectPreviousPage)) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() - VisibleLines());
        vertical(-VisibleLines(), e->matches(K::SelectPreviousPage));
    } else if (e->matches(K::MoveToStartOfLine) || e->matches(K::MoveToStartOfBlock) ||
               e->matches(K::SelectStartOfLine) || e->matches(K::SelectStartOfBlock))
        MoveCaret(Text().LineStart(line), e->matches(K::SelectStartOfLine) || e->matches(K::SelectStartOfBlock));
    else if (e->matches(K::MoveToEndOfLine) || e->matches(K::MoveToEndOfBlock) || e->matches(K::SelectEndOfLine) ||
             e->matches(K::SelectEndOfBlock))
        MoveCaret(Text().LineEnd(line), e->matches(K::SelectEndOfLine) || e->matches(K::SelectEndOfBlock));
    else if (e->matches(K::MoveToStartOfDocument) || e->matches(K::SelectStartOfDocument))
        MoveCaret(0, e->matches(K::SelectStartOfDocument));
    else if (e->matches(K::MoveToEndOfDocument) || e->matches(K::SelectEndOfDocument))
        MoveCaret(size, e->matches(K::SelectEndOfDocument));
    else if (e->matches(K::Delete) || e->key() == Qt::Key_Backspace || e->matches(K::DeleteEndOfWord) ||
             e->matches(K::DeleteStartOfWord)) {
        // With a selection the delete keys agree: it goes, and no word or character besides.
        if (HasSelection()) {
            RemoveSelectedText();
            return true;
        }
        std::size_t a = FCaret, b = FCaret;
        // The word variants are tested first, because Control with Backspace also has
        // Key_Backspace as its key.
        if (e->matches(K::DeleteEndOfWord))
            b = WordEnd(FCaret);
        else if (e->matches(K::DeleteStartOfWord))
            a = WordStart(FCaret);
        else if (e->key() == Qt::Key_Backspace)
            a = core::BackspaceStart(Text(), FCaret);
        else
            b = next(FCaret);
        // At the start or end of the text a equals b, and Replace does nothing.
        Replace(a, b - a, {}, Kind::Deleting);
    } else if (e->matches(K::InsertParagraphSeparator) || e->matches(K::InsertLineSeparator))
        TypeText(QStringLiteral("\n"));
    else if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::ControlModifier)
        TypeText(QStringLiteral("\t"));
    else {
        const QString text = e->text();
        const bool control = (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier);
        // A tab character is not printable, so the plain Tab key is refused here and can move the
        // focus; Control+Tab above types one.
        if (text.isEmpty() || control || !(text.at(0).isPrint() || text.at(0).isSurrogate()))
            return false;
        TypeText(text);
    }
    return true;
}

// ---- input methods

void TTextPane::inputMethodEvent(QInputMethodEvent* event)
{
    // An empty preedit still counts while an old one is shown, since that one has to be removed.
    const bool composing = !FLayout.PreeditText().isEmpty() || !event->preeditString().isEmpty();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            // the input method replaces text around the caret (its start counts from the caret)
            const qint64 start = std::clamp<qint64>(static_cast<qint64>(FCaret) + event->replacementStart(), 0,
                                                    static_cast<qint64>(CharacterCount()));
            // With the caret at 10, a start of -3 and a length of 3, positions 7 to 10 are
            // selected and TypeText then replaces them. With an empty commit string they are just
            // removed.
            SetSelection(static_cast<std::size_t>(start),
                         static_cast<std::size_t>(start) + static_cast<std::size_t>(event->replacementLength()));
        }
        TypeText(event->commitString());
    }
    if (composing) {
        if (!event->preeditString().isEmpty() && HasSelection())
            RemoveSelectedText(); // what is composed takes the selection's place
        QList<QTextLayout::FormatRange> formats;
        QTextCharFormat underline;
        underline.setFontUnderline(true); // the whole composition is underlined ...
        formats.append({0, static_cast<int>(event->preeditString().size()), underline});
        // The cursor stands behind the composed text unless an attribute below places it
        // elsewhere.
        FPreeditCursor = static_cast<int>(event->preeditString().size());
        FPreeditCursorShown = true;
        for (const QInputMethodEvent::Attribute& a : event->attributes()) {
            if (a.type == QInputMethodEvent::TextFormat) {
                // ... and the input method marks its own parts (the segment being converted)
                QTextCharFormat f = a.value.value<QTextFormat>().toCharFormat();
                if (f.isValid())
                    formats.append({a.start, a.length, f});
            } else if (a.type == QInputMethodEvent::Cursor) {
                FPreeditCursor = std::clamp(a.start, 0, static_cast<int>(event->preeditString().size()));
                // In Qt a cursor attribute of length 0 asks for a hidden cursor.
                FPreeditCursorShown = a.length != 0;
            }
        }
        // Comes after the commit and the removal above, because the composition stands at the
        // caret they leave behind.
        FLayout.SetPreedit(FCaret, event->preeditString(), formats);
        if (event->preeditString().isEmpty())
            FPreeditCursor = 0;
        EnsureCaretVisible();
        RestartBlink();
        viewport()->update();
        UpdateInputMethod();
    }
    event->accept();
}

// Drops the composed text without committing it. Called ahead of changes that would leave the
// composition at a place that means something else.
void TTextPane::EndPreedit()
{
    if (FLayout.PreeditText().isEmpty())
        return;
    // The pane's own state is cleared before reset(), so an event that the input method sends in
    // reply finds no composition.
    FLayout.SetPreedit(0, {}, {});
    FPreeditCursor = 0;
    FPreeditCursorShown = true;
    QGuiApplication::inputMethod()->reset();
    viewport()->update();
}

// Offsets are given from the start of the caret's line, because that line is what is handed out as
// the surrounding text.
QVariant TTextPane::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const std::size_t line = Text().LineOf(FCaret), start = Text().LineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // CaretRect counts from the viewport, the answer from the widget around it.
        return QRectF(CaretRect().translated(viewport()->pos()));
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<int>(std::min<std::size_t>(FCaret - start, 1 << 30));
    case Qt::ImAnchorPosition:
        // An anchor on another line is moved to the nearer end of this one, as positions outside
        // the surrounding text mean nothing to the input method.
        return static_cast<int>(
            std::min<std::size_t>(std::clamp(FAnchor, start, Text().LineEnd(line)) - start, 1 << 30));
    case Qt::ImSurroundingText:
        return TextRange(start, std::min<std::size_t>(Text().LineLength(line), 1 << 16));
    case Qt::ImCurrentSelection:
        return SelectedText();
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- mouse

void TTextPane::mousePressEvent(QMouseEvent* event)
{
    EndPreedit();
    const std::size_t pos = PositionAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        // a third click soon after a double-click, where it was, selects the line
        const bool triple = FDoubleClickTime && !(event->modifiers() & Qt::ShiftModifier) &&
                            event->timestamp() - *FDoubleClickTime <
                                static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                            (event->position().toPoint() - FDoubleClickPoint).manhattanLength() <
                                QGuiApplication::styleHints()->startDragDistance();
        // Forgotten after any left press, so a fourth click starts over with a plain caret.
        FDoubleClickTime.reset();
        // Set before the selection changes, so that SelectionMoved leaves publishing to the
        // release of the button.
        FSelecting = true;
        if (triple) {
            FDragUnit = DragUnit::Line;
            FDragOrigin = LineAt(pos);
            SetSelection(FDragOrigin.first, FDragOrigin.second);
        } else {
            FDragUnit = DragUnit::Character;
            MoveCaret(pos, event->modifiers() & Qt::ShiftModifier);
        }
    } else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // Fetched before the insertion: a large selection of this same pane is read from it on
        // demand, and not any more once the text has been edited.
        const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        if (!text.isEmpty()) {
            MoveCaret(pos, false);
            insertPlainText(text);
        }
    }
    event->accept();
}

void TTextPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Time and place are kept for mousePressEvent, to which the third click comes as an ordinary
    // press.
    FDoubleClickTime = event->timestamp();
    FDoubleClickPoint = event->position().toPoint();
    FDragOrigin = WordAt(PositionAt(FDoubleClickPoint));
    FSelecting = true;
    FDragUnit = DragUnit::Word;
    SetSelection(FDragOrigin.first, FDragOrigin.second);
}

// Moves the free end of a mouse selection to pos. FDragOrigin holds the word or line first
// clicked, and the anchor switches to its far side when the mouse passes in front of it.
void TTextPane::DragTo(std::size_t pos)
{
    const std::size_t oldAnchor = FAnchor;
    // by words or lines the first word or line stays selected, and the selection grows by whole
    // words or lines from it
    if (FDragUnit != DragUnit::Character) {
        // In "one two three" with "two" (4 to 7) double-clicked, dragging to 10 puts the anchor at
        // 4 and the caret at 13, the end of "three". Dragging to 1 puts the anchor at 7 and the
        // caret at 0.
        const auto [unitStart, unitEnd] = FDragUnit == DragUnit::Word ? WordAt(pos) : LineAt(pos);
        if (pos < FDragOrigin.first) {
            FAnchor = FDragOrigin.second;
            pos = FDragUnit == DragUnit::Word && pos == Text().LineStart(Text().LineOf(pos)) ? pos : unitStart;
        } else {
            FAnchor = FDragOrigin.first;
            pos = std::max(FDragUnit == DragUnit::Line ? unitEnd : pos, FDragOrigin.second);
            if (FDragUnit == DragUnit::Word && pos > FDragOrigin.second && pos < unitEnd && pos > unitStart)
                pos = unitEnd;
        }
    }
    // The anchor may have changed above, so MoveCaret is given the one from before.
    MoveCaret(pos, true, false, oldAnchor);
}

void TTextPane::mouseMoveEvent(QMouseEvent* event)
{
    if (!FSelecting || !(event->buttons() & Qt::LeftButton))
        return;
    // Kept for the timer: a mouse resting outside the pane sends no more moves, yet scrolling must
    // go on.
    FLastMouse = event->position().toPoint();
    if (viewport()->rect().contains(FLastMouse))
        FAutoScroll.stop();
    else if (!FAutoScroll.isActive())
        FAutoScroll.start(50, this);
    DragTo(PositionAt(FLastMouse));
}

void TTextPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    FSelecting = false;
    FAutoScroll.stop();
    // Now the selection is final and is published once, instead of at each step of the drag.
    if (HasSelection())
        PublishSelection();
}

void TTextPane::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == FBlink.timerId()) {
        FCaretShown = !FCaretShown;
        // Repaints just the caret, with a pixel either side for rounding.
        viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
    } else if (event->timerId() == FAutoScroll.timerId()) {
        const QRect r = viewport()->rect();
        if (FLastMouse.y() < r.top())
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (FLastMouse.y() > r.bottom())
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (FLastMouse.x() < r.left())
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (FLastMouse.x() > r.right())
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // After scrolling, the same mouse point lies over other text, so the selection is extended
        // again.
        DragTo(PositionAt(FLastMouse));
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

// Called after edits and caret moves: the caret shows at once and the blink period starts afresh,
// so it does not vanish while it moves.
void TTextPane::RestartBlink()
{
    FCaretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers one showing and one hiding, hence the half. A time of 0 means no
    // blinking, and the caret stays visible.
    if (hasFocus() && flash > 0)
        FBlink.start(flash / 2, this);
    else
        FBlink.stop(); // an idle pane without the focus wakes nobody
}

void TTextPane::focusInEvent(QFocusEvent* event)
{
    RestartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TTextPane::focusOutEvent(QFocusEvent* event)
{
    FBlink.stop();
    // Without the focus no caret is painted; RestartBlink brings it back in focusInEvent.
    FCaretShown = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

// ---- drops

void TTextPane::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering and moving are judged by the same test, so a drag is not accepted at the edge and
    // refused inside.
    dragMoveEvent(event);
}

void TTextPane::dragMoveEvent(QDragMoveEvent* event)
{
    // files, or text
    const QMimeData* mime = event->mimeData();
    const QList<QUrl> urls = mime->hasUrls() ? mime->urls() : QList<QUrl>();
    if (mime->hasText() || std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); }))
        event->acceptProposedAction();
}

void TTextPane::dropEvent(QDropEvent* event)
{
    const QStringList files = LocalFiles(event->mimeData());
    event->acceptProposedAction();
    // Files come first, since a drag of files can carry their names as text too. They are left to
    // whoever listens to the signal, and the text and caret stay as they are.
    if (!files.isEmpty()) {
        emit FilesDropped(files);
        return;
    }
    // This drops the selection, so the insertion below does not replace it.
    MoveCaret(PositionAt(event->position().toPoint()), false); // dragged text goes where it is dropped
    insertPlainText(event->mimeData()->text());
}

// ---- geometry

void TTextPane::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // Forgets the old layouts and widths, so the content width has to be measured anew; a new
        // palette changes no widths.
        FLayout.SetFont(font());
        MeasureWidth();
        viewport()->update();
    }
    if (event->type() == QEvent::PaletteChange) {
        FLayout.SetMarkColor(palette().color(QPalette::PlaceholderText));
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

void TTextPane::MeasureWidth()
{
    // the line that was longest when the text was set (it may be gone after edits), then every
    // line painted widens the range
    FLayout.Clear();
    // Starts from nothing, since ExtendWidth can only widen and a new text or font may be
    // narrower.
    FContentWidth = 0;
    // Edits may have left fewer lines than there were when the line was noted.
    if (Text().LongestLineAtAssign() < LineCount())
        ExtendWidth(FLayout.LineWidth(Text().LongestLineAtAssign()));
    // ExtendWidth updates the bars just when it widens, so a shorter or empty text needs this
    // call.
    UpdateScrollBars();
}

std::size_t TTextPane::PositionAt(const QPoint& p) const
{
    // floor and not a cast, which would round towards zero: with a line height of 20, y = -10
    // gives row -1, the line above the view, which a drag outside the pane needs.
    const qint64 row = static_cast<qint64>(std::floor((p.y() - Margin) / LineHeight()));
    // The vertical bar counts lines and the horizontal one pixels, so they enter these sums
    // differently.
    const qint64 line = std::clamp<qint64>(verticalScrollBar()->value() + row, 0, static_cast<qint64>(LineCount()) - 1);
    return PositionAt(static_cast<std::size_t>(line), p.x() - Margin + horizontalScrollBar()->value());
}

// In the viewport's coordinates, and possibly outside it when the text is scrolled. A position
// past the end is taken as the end.
QRect TTextPane::CharacterRect(std::size_t pos) const
{
    pos = std::min(pos, CharacterCount());
    const std::size_t line = Text().LineOf(pos);
    const qreal y = Margin + (static_cast<qreal>(line) - verticalScrollBar()->value()) * LineHeight();
    const qreal x = Margin - horizontalScrollBar()->value() + XOf(pos);
    const std::size_t next = pos < Text().LineEnd(line) ? core::NextCursor(Text(), pos) : pos;
    // At the end of a line there is no character to measure, and a space's width stands in.
    const qreal width = next > pos ? XOf(next) - XOf(pos) : FLayout.Advance(u' ');
    return QRectF(x, y, width, LineHeight()).toAlignedRect();
}

// One pixel wide, in the viewport's coordinates. During a composition it follows the cursor within
// the composed text.
QRect TTextPane::CaretRect() const
{
    const std::size_t line = Text().LineOf(FCaret);
    const qreal y = Margin + (static_cast<qreal>(line) - verticalScrollBar()->value()) * LineHeight();
    const qreal x = Margin - horizontalScrollBar()->value() + FLayout.XOf(FCaret, FPreeditCursor);
    return QRect(static_cast<int>(std::floor(x)), static_cast<int>(y), 1, static_cast<int>(LineHeight()));
}

// Counts whole lines. At least one, so that a tiny pane still pages and scrolls by something.
int TTextPane::VisibleLines() const
{
    return std::max(1, static_cast<int>((viewport()->height() - Margin) / LineHeight()));
}

void TTextPane::UpdateScrollBars()
{
    const int visible = VisibleLines();
    QScrollBar* v = verticalScrollBar();
    // The bar's value is the first line shown: 100 lines with 20 visible give a maximum of 80,
    // which puts the last line at the bottom.
    v->setRange(0, static_cast<int>(std::max<qint64>(0, static_cast<qint64>(LineCount()) - visible)));
    v->setPageStep(visible);
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    // Margins on both sides and one pixel for a caret behind the longest line.
    const qreal total = FContentWidth + 2 * Margin + 1;
    // Capped before the cast, as a larger value would not fit an int.
    h->setRange(0, std::max(0, static_cast<int>(std::ceil(std::min<qreal>(total, 1e9))) - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(20);
}

// Lets the range grow but not shrink, so the bar does not jump while lines of different widths
// scroll past. MeasureWidth and an emptied pane set it back.
void TTextPane::ExtendWidth(qreal width)
{
    if (width > FContentWidth) {
        FContentWidth = width;
        UpdateScrollBars();
    }
}

void TTextPane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The layout uses this width to decide how far beyond the view a long line is prepared.
    FLayout.SetViewWidth(viewport()->width());
    UpdateScrollBars();
}

void TTextPane::scrollContentsBy(int, int)
{
    // The pane paints from the bars' values, so a scroll is a plain repaint with nothing to shift.
    viewport()->update();
}

// ---- painting

void TTextPane::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect clip = event->rect();
    const int first = verticalScrollBar()->value();
    const qreal offset = horizontalScrollBar()->value();
    // The visible stretch in the lines' own coordinates, where 0 is the start of the text; it is
    // what Layout is asked to cover.
    const qreal left = offset - Margin, right = offset + viewport()->width();
    const std::size_t selFrom = std::min(FCaret, FAnchor), selTo = std::max(FCaret, FAnchor);
    const QPalette& pal = palette();
    QTextCharFormat selected;
    selected.setBackground(pal.brush(QPalette::Highlight));
    selected.setForeground(pal.brush(QPalette::HighlightedText));
    QTextCharFormat marked;
    marked.setBackground(HighlightColor());
    painter.setPen(pal.color(QPalette::Text));

    for (std::size_t line = static_cast<std::size_t>(first); line < LineCount(); ++line) {
        const qreal y = Margin + static_cast<qreal>(line - static_cast<std::size_t>(first)) * LineHeight();
        if (y > clip.bottom())
            break;
        // Lines above the area to repaint are skipped before they are laid out, which keeps a
        // blinking caret cheap.
        if (y + LineHeight() < clip.top())
            continue;
        // The reference is used to the end of the turn, so nothing in between may lay out another
        // line.
        const TPaneLayout::LineLayout& l = FLayout.Layout(line, left, right);
        // Offset of the part's first unit; for a long line that need not be the start of the line.
        const std::size_t start = Text().LineStart(line) + l.start;
        QList<QTextLayout::FormatRange> ranges;
        if (FHighlights)
            for (const auto& [from, to] : FHighlights(start, start + l.length)) {
                // A source may return ranges that stick out of the part: with the part at 100 to
                // 200, a hit from 98 to 101 becomes the range from 0 to 1.
                const std::size_t a = std::max(from, start), b = std::min(to, start + l.length);
                if (a < b)
                    ranges.append({static_cast<int>(a - start), static_cast<int>(b - a), marked});
            }
        if (selFrom < start + l.length && selTo > start) {
            const std::size_t a = std::max(selFrom, start), b = std::min(selTo, start + l.length);
            // Appended behind the highlights, so that the selection is painted over a hit it
            // covers.
            ranges.append({static_cast<int>(a - start), static_cast<int>(b - a), selected});
        }
        const qreal x = Margin - offset + l.x;
        l.layout->draw(&painter, QPointF(x, y), ranges, clip);
        const qreal width = l.layout->lineAt(0).naturalTextWidth();
        const std::size_t lineEnd = Text().LineEnd(line);
        // Only a part that reaches the end of the line tells the line's full width and shows its
        // break.
        if (l.start + l.length == Text().LineLength(line)) {
            ExtendWidth(l.x + width);
            // A selection that runs on past this line gets a block one space wide, which makes
            // selected empty lines visible.
            if (selFrom <= lineEnd && selTo > lineEnd) // the selected line break
                painter.fillRect(QRectF(x + width, y, FLayout.Advance(u' '), LineHeight()),
                                 pal.brush(QPalette::Highlight));
        }
    }
    // Painted last, over text and selection. The flag of the input method can hide the caret while
    // the blink goes on.
    if (hasFocus() && FCaretShown && FPreeditCursorShown)
        painter.fillRect(CaretRect(), pal.color(QPalette::Text));
}

// The source is called during painting with the range of a line's laid-out part. An empty function
// switches highlighting off, and an owner that captures itself must do that before it goes away.
void TTextPane::SetHighlightSource(HighlightSource source)
{
    FHighlights = std::move(source);
    UpdateHighlights();
}

void TTextPane::UpdateHighlights()
{
    // No hits are stored, so a repaint is enough to have the source asked again.
    viewport()->update();
}

QColor TTextPane::HighlightColor() const
{
    // the selection's colour faded a good way into the background
    const QColor base = palette().color(QPalette::Base), mark = palette().color(QPalette::Highlight);
    // Each channel goes 35% of the way from background to highlight: from 1.0 towards 0.2 gives
    // 1.0 - 0.8 * 0.35 = 0.72.
    constexpr double share = 0.35;
    return QColor::fromRgbF(static_cast<float>(base.redF() + (mark.redF() - base.redF()) * share),
                            static_cast<float>(base.greenF() + (mark.greenF() - base.greenF()) * share),
                            static_cast<float>(base.blueF() + (mark.blueF() - base.blueF()) * share));
}

// Counts lines as a reader would, leaving out the empty one behind a final line break: "a", "b"
// and a break at the end make three lines in the buffer and two here. An empty pane drops its
// single line the same way.
int PaneLineCount(const TTextPane& pane)
{
    const std::size_t lines = pane.LineCount();
    const bool lastEmpty = pane.IsEmpty() || pane.EndsWithLineBreak();
    return static_cast<int>(lines - (lastEmpty ? 1 : 0));
}
