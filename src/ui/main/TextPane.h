#pragma once

#include "core/editing/TextBuffer.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QTextLayout;

// An editable plain-text pane for texts of any size: the text lives in a gap buffer with a
// line index, and only the lines on screen are laid out (of a very long line only the part on
// screen), so loading, typing and painting cost the same for ten lines or a million.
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
    // The whole text, without copying it (valid until the next edit).
    std::u16string_view TextView() { return FText.View(); }
    std::size_t CharacterCount() const { return FText.Size(); }
    // Lines of the text, a final LF starting a last, empty one.
    std::size_t LineCount() const { return FText.LineCount(); }
    bool IsEmpty() const { return FText.Empty(); }
    bool EndsWithLineBreak() const { return !FText.Empty() && FText.At(FText.Size() - 1) == u'\n'; }

    // Replaces the selection with text at the caret, as if pasted.
    void insertPlainText(const QString& text);
    std::size_t CaretPosition() const { return FCaret; }
    void SetCaretPosition(std::size_t pos) { SetSelection(pos, pos); }
    void SetSelection(std::size_t anchor, std::size_t caret);
    QString SelectedText() const;
    bool HasSelection() const { return FAnchor != FCaret; }
    bool CanUndo() const { return FHistory.CanUndo(); }
    // Scrolls so that the caret is on screen.
    void EnsureCaretVisible();

    // Loads the files one after the other, each replacing the text of the one before; a file
    // that cannot be read stops the loop (the error goes on to the caller).
    void DropFiles(const QStringList& fileNames);

public slots:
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
    // What is laid out of one line: all of it, or for a very long line the part around the
    // screen, starting at x (in pixels from the line's start).
    struct LineLayout {
        std::size_t start = 0, length = 0; // within the line
        qreal x = 0;
        std::unique_ptr<QTextLayout> layout;
    };
    // Widths of a very long line: x at the start of every chunk, measured as far as needed
    // (an edit keeps what lies before it); the whole width once measured to the end, else an
    // estimate.
    struct LongLine {
        std::vector<qreal> chunkX;
        qreal width = 0;
        bool complete = false;
    };

    void Replace(std::size_t pos, std::size_t count, std::u16string_view text, core::EditHistory::Kind kind);
    qreal Width(std::u16string_view text) const;
    void ReplaceSelection(std::u16string_view text, core::EditHistory::Kind kind);
    void TypeText(const QString& text);
    void AfterEdit(std::size_t firstLine, bool linesMoved);
    void MeasureFont();
    void MeasureWidth();
    void AfterHistoryStep(std::size_t caret);
    void MoveCaret(std::size_t pos, bool select, bool keepColumn = false);
    bool HandleKey(QKeyEvent* event);

    qreal LineHeight() const { return FLineHeight; }
    qreal Advance(char16_t c) const;
    // x after c, which starts at x (a tab goes on to the next stop)
    qreal NextX(qreal x, char16_t c) const;
    bool IsLong(std::size_t line) const;
    // measured at least up to the chunk (or the x) given
    LongLine& LongLineUpTo(std::size_t line, std::size_t chunk) const;
    LongLine& LongLineUpToX(std::size_t line, qreal x) const;
    void LongLineEdited(std::size_t line, std::size_t column, std::u16string_view removed,
                        std::u16string_view inserted);
    qreal LongLineX(std::size_t line, std::size_t column) const;
    std::size_t LongLineColumnAt(std::size_t line, qreal x) const;
    LineLayout& Layout(std::size_t line, qreal left, qreal right) const;
    qreal LineWidth(std::size_t line) const;
    // x of a position within its line (pixels from the line's start), and the reverse
    qreal XOf(std::size_t pos) const;
    std::size_t PositionAt(std::size_t line, qreal x) const;
    std::size_t PositionAt(const QPoint& viewportPoint) const;
    QRect CaretRect() const;
    std::size_t WordStart(std::size_t pos) const;
    std::size_t WordEnd(std::size_t pos) const;
    int VisibleLines() const;
    void UpdateScrollBars();
    void ExtendWidth(qreal width);
    void ClearLayouts() const;
    void RestartBlink();
    void UpdateInputMethod();

    core::TextBuffer FText;
    core::EditHistory FHistory;
    std::size_t FCaret = 0, FAnchor = 0;
    qreal FGoalX = -1; // kept while moving up and down
    qreal FLineHeight = 0;
    qreal FContentWidth = 0;
    bool FCaretShown = true;
    bool FSelecting = false;
    bool FWordSelecting = false;
    std::size_t FWordAnchorEnd = 0;
    QBasicTimer FBlink, FAutoScroll;
    QPoint FLastMouse;
    mutable std::vector<qreal> FAdvances; // by code unit, < 0 until measured
    mutable std::unordered_map<std::size_t, LineLayout> FLayouts;
    mutable std::unordered_map<std::size_t, LongLine> FLongLines;
};

// Lines of a pane: its line count less one when the last line is empty.
int PaneLineCount(const TTextPane& pane);

// Replaces the pane's whole text with the text of a file (line ends as CR LF, the last line
// ended too, once written), showing the busy cursor meanwhile.
void LoadFileIntoPane(TTextPane& pane, const QString& fileName);
