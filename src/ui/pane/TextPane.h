#pragma once

#include "core/editing/TextDocument.h"
#include "ui/pane/PaneLayout.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QMimeData;

// An editable plain-text pane for texts of any size, in three parts: the document (the text in
// a gap buffer with a line index, and its undo history), the layout of the lines on screen (of
// a very long line only the part on screen), and this widget, which handles keys, mouse, input
// methods and painting. Loading, typing and painting cost the same for ten lines or a million.
// Lines end with LF; there is no word wrap and both scroll bars are always shown.
class TTextPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Tab moves on to the next control; Ctrl+Tab types a tab character.
    explicit TTextPane(QWidget* parent = nullptr);
    ~TTextPane() override;

    QString toPlainText() const;
    // Replaces the text (CR LF and a lone CR become LF); clears the undo history.
    void setPlainText(const QString& text);
    // Takes the text over without copying it; its lines must end with LF alone.
    void SetText(std::u16string text);
    // the same for a text of ASCII characters only (kept in one byte a character until edited)
    void SetAsciiText(platform::LargeArray<char> text, std::size_t size);
    // The whole text, without copying it (valid until the next edit).
    std::u16string_view TextView() { return FDoc.View(); }
    const core::TextBuffer& Text() const { return FDoc.Buffer(); }
    std::size_t CharacterCount() const { return Text().Size(); }
    // Lines of the text, a final LF starting a last, empty one.
    std::size_t LineCount() const { return Text().LineCount(); }
    bool IsEmpty() const { return Text().Empty(); }
    bool EndsWithLineBreak() const { return !IsEmpty() && Text().At(Text().Size() - 1) == u'\n'; }

    // Takes a whole new text over as one edit that Undo takes back (a file loaded, a text swapped
    // in): the old text goes into the undo step as it is and text holds it after; nothing is copied.
    // forgetEarlier: the undo steps before go (a loaded file keeps only the text it replaced).
    void TakeTextAsEdit(std::shared_ptr<core::TextBuffer> text, bool forgetEarlier = false);
    // Replaces [pos, pos + count) with text whose lines end with LF alone, as one undo step with
    // the caret after it; a text in one byte a character stays so when text is ASCII too.
    void ReplaceBlock(std::size_t pos, std::size_t count, std::u16string_view text);

    // Replaces the selection with text at the caret, as if pasted.
    void insertPlainText(const QString& text);
    // Replaces [pos, pos + count) with text as one undo step (line breaks become LF).
    void ReplaceText(std::size_t pos, std::size_t count, const QString& text);
    std::size_t CaretPosition() const { return FCaret; }
    std::size_t AnchorPosition() const { return FAnchor; }
    void SetCaretPosition(std::size_t pos) { SetSelection(pos, pos); }
    void SetSelection(std::size_t anchor, std::size_t caret);
    QString SelectedText() const;
    QString TextRange(std::size_t pos, std::size_t count) const;
    bool HasSelection() const { return FAnchor != FCaret; }
    bool CanUndo() const { return FDoc.CanUndo(); }
    // whether the TakeTextAsEdit given whole is in effect (not undone, nor forgotten)
    bool IsTakenOver(const core::TextBuffer* whole) const { return FDoc.IsDone(whole); }
    // counts every change of the text
    std::uint64_t EditCount() const { return FEditCount; }
    // Scrolls so that the caret is on screen.
    void EnsureCaretVisible();
    // What an input method is composing at the caret (not part of the text).
    QString PreeditText() const { return FLayout.PreeditText(); }
    // A position's character cell, in the viewport's coordinates.
    QRect CharacterRect(std::size_t pos) const;
    // The position under a point of the viewport.
    std::size_t PositionAt(const QPoint& viewportPoint) const;

    // Extra ranges painted under the text in HighlightColor (the hits of a find, say). The
    // pane asks on paint for the ranges within [from, to) of one line's laid-out part, so only
    // what is on screen is looked at; each range is [first, second) in text positions.
    using HighlightRanges = std::vector<std::pair<std::size_t, std::size_t>>;
    using HighlightSource = std::function<HighlightRanges(std::size_t from, std::size_t to)>;
    // An empty source paints none; call UpdateHighlights when what it answers changes.
    void SetHighlightSource(HighlightSource source);
    void UpdateHighlights();
    // a soft colour from the palette, distinct from the selection
    QColor HighlightColor() const;

    // Where every non-empty selection goes (the X11 primary selection unless replaced; tests
    // do). The data is made when asked for, so a large selection costs nothing until pasted.
    static std::function<void(QMimeData*)> SetPrimarySelection;

public slots:
    // empties the pane; Ctrl+Z brings the text back
    void clear();
    void cut();
    void copy();
    void paste();
    void selectAll();
    void undo();
    void redo();
    // deletes the selection; the clipboard is not touched
    void RemoveSelectedText();

signals:
    void textChanged();
    // Files were dropped on the pane; whoever owns it loads them.
    void FilesDropped(const QStringList& fileNames);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // what follows a new text: caret, scroll bars, width, and the signals
    void TextSet();
    // How a mouse drag extends the selection: by characters, words or lines.
    enum class DragUnit { Character, Word, Line };

    void Replace(std::size_t pos, std::size_t count, std::u16string_view text, core::EditHistory::Kind kind);
    void ReplaceSelection(std::u16string_view text, core::EditHistory::Kind kind);
    void TypeText(const QString& text);
    void AfterEdit(const core::TextDocument::Change& change);
    void AfterHistoryStep(const core::TextDocument::Change& change);
    void MeasureWidth();
    static constexpr std::size_t NoPosition = std::size_t(-1);
    // oldAnchor: where the anchor was before the caller moved it (NoPosition: it did not)
    void MoveCaret(std::size_t pos, bool select, bool keepColumn = false, std::size_t oldAnchor = NoPosition);
    void SelectionMoved(std::size_t oldAnchor, std::size_t oldCaret);
    void PublishSelection();
    bool HandleKey(QKeyEvent* event);
    void EndPreedit();

    qreal LineHeight() const { return FLayout.LineHeight(); }
    qreal XOf(std::size_t pos) const { return FLayout.XOf(pos); }
    std::size_t PositionAt(std::size_t line, qreal x) const { return FLayout.PositionAt(line, x); }
    QRect CaretRect() const;
    std::size_t WordStart(std::size_t pos) const;
    std::size_t WordEnd(std::size_t pos) const;
    std::pair<std::size_t, std::size_t> WordAt(std::size_t pos) const;
    std::pair<std::size_t, std::size_t> LineAt(std::size_t pos) const;
    void DragTo(std::size_t pos);
    int VisibleLines() const;
    void UpdateScrollBars();
    void ExtendWidth(qreal width);
    void RestartBlink();
    void UpdateInputMethod();

    core::TextDocument FDoc;
    TPaneLayout FLayout;
    std::size_t FCaret = 0, FAnchor = 0;
    std::uint64_t FEditCount = 0;
    qreal FGoalX = -1; // kept while moving up and down
    qreal FContentWidth = 0;
    bool FCaretShown = true;
    bool FSelecting = false;
    DragUnit FDragUnit = DragUnit::Character;
    std::pair<std::size_t, std::size_t> FDragOrigin; // the word or line first selected
    std::optional<quint64> FDoubleClickTime;         // of the last double-click, for a third click
    QPoint FDoubleClickPoint;
    int FPreeditCursor = 0;
    bool FPreeditCursorShown = true;
    QBasicTimer FBlink, FAutoScroll;
    QPoint FLastMouse;
    HighlightSource FHighlights;
};

// Lines of a pane: its line count less one when the last line is empty.
int PaneLineCount(const TTextPane& pane);
