#include "TextPane.h"

#include "core/files/DocumentImport.h"
#include "platform/FileName.h"
#include "ui/BusyCursor.h"
#include "ui/SlotGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal Margin = 4;                 // around the text, as in the platform's edit fields
constexpr qreal TabStop = 80;               // pixels between tab stops
constexpr std::size_t LongLineUnits = 2048; // longer lines are laid out only around the screen
constexpr std::size_t Chunk = 256;          // prefix widths of a long line every this many units
constexpr std::size_t MaxLayouts = 1024;    // laid-out lines kept for repainting

std::u16string_view View(const QString& s)
{
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

QString ToQString(std::u16string_view s)
{
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

// Character classes for word moves and double-click selection.
int WordClass(char16_t c)
{
    if (c == u' ' || c == u'\t')
        return 0;
    const QChar q(c);
    return q.isLetterOrNumber() || c == u'_' || q.isSurrogate() || q.isMark() ? 1 : 2;
}

QStringList LocalFiles(const QMimeData* mime)
{
    QStringList files;
    if (mime && mime->hasUrls())
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

} // namespace

void LoadFileIntoPane(TTextPane& pane, const QString& fileName)
{
    BusyCursor busy;
    // the pane keeps LF between lines; CR LF comes back when it is written
    pane.SetText(core::FileToText(platform::FileNameBytes(fileName), u"\n"));
}

TTextPane::TTextPane(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setAcceptDrops(true);
    setAcceptDrops(true);
    MeasureFont();
}

TTextPane::~TTextPane() = default;

QString TTextPane::toPlainText() const
{
    QString text(static_cast<qsizetype>(FText.Size()), Qt::Uninitialized);
    FText.Copy(0, FText.Size(), reinterpret_cast<char16_t*>(text.data()));
    return text;
}

void TTextPane::setPlainText(const QString& text)
{
    SetText(core::WithLfBreaks(View(text)));
}

void TTextPane::SetText(std::u16string text)
{
    FText.Assign(std::move(text));
    FHistory.Clear();
    FCaret = FAnchor = 0;
    FGoalX = -1;
    MeasureWidth();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    emit textChanged();
}

void TTextPane::clear()
{
    SetText({});
}

void TTextPane::DropFiles(const QStringList& fileNames)
{
    for (const QString& name : fileNames)
        LoadFileIntoPane(*this, name);
}

// ---- editing

void TTextPane::Replace(std::size_t pos, std::size_t count, std::u16string_view text, core::EditHistory::Kind kind)
{
    if (count == 0 && text.empty())
        return;
    std::u16string removed = FText.Text(pos, count);
    const std::size_t firstLine = FText.LineOf(pos), lines = FText.LineCount();
    const bool breaks = text.find(u'\n') != text.npos || removed.find(u'\n') != removed.npos;
    if (!breaks && IsLong(firstLine))
        LongLineEdited(firstLine, pos - FText.LineStart(firstLine), removed, text);
    FText.Erase(pos, count);
    FText.Insert(pos, text);
    FHistory.Record({pos, std::move(removed), std::u16string(text), kind});
    FCaret = FAnchor = pos + text.size();
    FGoalX = -1;
    AfterEdit(firstLine, breaks || lines != FText.LineCount());
}

void TTextPane::AfterEdit(std::size_t firstLine, bool linesMoved)
{
    if (linesMoved) {
        ClearLayouts();
        // the widest of the lines touched widens the scroll range (a pasted text can hold many)
        const std::size_t last = std::min(FText.LineOf(FCaret), firstLine + 100000);
        std::size_t widest = firstLine;
        for (std::size_t l = firstLine + 1; l <= last; ++l)
            if (FText.LineLength(l) > FText.LineLength(widest))
                widest = l;
        ExtendWidth(LineWidth(widest));
    } else {
        FLayouts.erase(firstLine);
        if (!IsLong(firstLine))
            FLongLines.erase(firstLine); // a long line keeps what it measured before the edit
        ExtendWidth(LineWidth(firstLine));
    }
    UpdateScrollBars();
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
    UpdateInputMethod();
    emit textChanged();
}

void TTextPane::ReplaceSelection(std::u16string_view text, core::EditHistory::Kind kind)
{
    const std::size_t from = std::min(FCaret, FAnchor);
    Replace(from, std::max(FCaret, FAnchor) - from, text, kind);
}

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
    const std::size_t from = std::min(FCaret, FAnchor), count = std::max(FCaret, FAnchor) - from;
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    FText.Copy(from, count, reinterpret_cast<char16_t*>(text.data()));
    return text;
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
    if (!text.isEmpty())
        insertPlainText(text);
}

void TTextPane::selectAll()
{
    SetSelection(0, FText.Size());
}

void TTextPane::undo()
{
    if (FHistory.CanUndo())
        AfterHistoryStep(FHistory.Undo(FText));
}

void TTextPane::redo()
{
    if (FHistory.CanRedo())
        AfterHistoryStep(FHistory.Redo(FText));
}

void TTextPane::AfterHistoryStep(std::size_t caret)
{
    FCaret = FAnchor = caret;
    AfterEdit(FText.LineOf(FCaret), true); // any lines may have moved
}

// ---- caret and selection

void TTextPane::SetSelection(std::size_t anchor, std::size_t caret)
{
    FAnchor = std::min(anchor, FText.Size());
    MoveCaret(std::min(caret, FText.Size()), true);
}

void TTextPane::MoveCaret(std::size_t pos, bool select, bool keepColumn)
{
    FCaret = pos;
    if (!select)
        FAnchor = pos;
    if (!keepColumn)
        FGoalX = -1;
    FHistory.Seal();
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
    UpdateInputMethod();
}

void TTextPane::UpdateInputMethod()
{
    // an input method's window follows the caret
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImAnchorPosition |
                                               Qt::ImSurroundingText);
}

void TTextPane::EnsureCaretVisible()
{
    const std::size_t line = FText.LineOf(FCaret);
    QScrollBar* v = verticalScrollBar();
    const int visible = VisibleLines();
    if (static_cast<qint64>(line) < v->value())
        v->setValue(static_cast<int>(line));
    else if (static_cast<qint64>(line) >= v->value() + visible)
        v->setValue(static_cast<int>(line) - visible + 1);

    const qreal x = XOf(FCaret);
    ExtendWidth(x);
    QScrollBar* h = horizontalScrollBar();
    const qreal width = viewport()->width() - 2 * Margin - 1;
    if (x < h->value())
        h->setValue(static_cast<int>(std::max<qreal>(0, x - width / 4)));
    else if (x > h->value() + width)
        h->setValue(static_cast<int>(std::ceil(x - width + width / 4)));
}

std::size_t TTextPane::WordStart(std::size_t pos) const
{
    const std::size_t lineStart = FText.LineStart(FText.LineOf(pos));
    if (pos == lineStart)
        return pos == 0 ? 0 : pos - 1; // to the end of the line above
    while (pos > lineStart && WordClass(FText.At(pos - 1)) == 0)
        --pos;
    if (pos == lineStart)
        return pos;
    const int cls = WordClass(FText.At(pos - 1));
    while (pos > lineStart && WordClass(FText.At(pos - 1)) == cls)
        --pos;
    return pos;
}

std::size_t TTextPane::WordEnd(std::size_t pos) const
{
    const std::size_t lineEnd = FText.LineEnd(FText.LineOf(pos));
    if (pos == lineEnd)
        return pos == FText.Size() ? pos : pos + 1; // to the start of the line below
    const int cls = WordClass(FText.At(pos));
    while (pos < lineEnd && WordClass(FText.At(pos)) == cls)
        ++pos;
    while (pos < lineEnd && WordClass(FText.At(pos)) == 0)
        ++pos;
    return pos;
}

// ---- keys

bool TTextPane::event(QEvent* event)
{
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
        bool mine = std::any_of(std::begin(own), std::end(own), [key](auto k) { return key->matches(k); });
        const QString text = key->text();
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

bool TTextPane::HandleKey(QKeyEvent* e)
{
    using K = QKeySequence;
    using Kind = core::EditHistory::Kind;
    const std::size_t size = FText.Size();
    const std::size_t line = FText.LineOf(FCaret);
    auto next = [&](std::size_t p) {
        if (p >= size)
            return p;
        return QChar(FText.At(p)).isHighSurrogate() && p + 1 < size && QChar(FText.At(p + 1)).isLowSurrogate() ? p + 2
                                                                                                               : p + 1;
    };
    auto prev = [&](std::size_t p) {
        if (p == 0)
            return p;
        return QChar(FText.At(p - 1)).isLowSurrogate() && p >= 2 && QChar(FText.At(p - 2)).isHighSurrogate() ? p - 2
                                                                                                             : p - 1;
    };
    auto vertical = [&](qint64 lines, bool select) {
        if (FGoalX < 0)
            FGoalX = XOf(FCaret);
        const qint64 target =
            std::clamp<qint64>(static_cast<qint64>(line) + lines, 0, static_cast<qint64>(FText.LineCount()) - 1);
        const qreal goal = FGoalX;
        MoveCaret(PositionAt(static_cast<std::size_t>(target), goal), select, true);
    };
    const std::size_t from = std::min(FCaret, FAnchor), to = std::max(FCaret, FAnchor);

    if (e->matches(K::SelectAll))
        selectAll();
    else if (e->matches(K::Copy))
        copy();
    else if (e->matches(K::Cut))
        cut();
    else if (e->matches(K::Paste))
        paste();
    else if (e->matches(K::Undo))
        undo();
    else if (e->matches(K::Redo))
        redo();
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
        verticalScrollBar()->setValue(verticalScrollBar()->value() + VisibleLines());
        vertical(VisibleLines(), e->matches(K::SelectNextPage));
    } else if (e->matches(K::MoveToPreviousPage) || e->matches(K::SelectPreviousPage)) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() - VisibleLines());
        vertical(-VisibleLines(), e->matches(K::SelectPreviousPage));
    } else if (e->matches(K::MoveToStartOfLine) || e->matches(K::MoveToStartOfBlock) ||
               e->matches(K::SelectStartOfLine) || e->matches(K::SelectStartOfBlock))
        MoveCaret(FText.LineStart(line), e->matches(K::SelectStartOfLine) || e->matches(K::SelectStartOfBlock));
    else if (e->matches(K::MoveToEndOfLine) || e->matches(K::MoveToEndOfBlock) || e->matches(K::SelectEndOfLine) ||
             e->matches(K::SelectEndOfBlock))
        MoveCaret(FText.LineEnd(line), e->matches(K::SelectEndOfLine) || e->matches(K::SelectEndOfBlock));
    else if (e->matches(K::MoveToStartOfDocument) || e->matches(K::SelectStartOfDocument))
        MoveCaret(0, e->matches(K::SelectStartOfDocument));
    else if (e->matches(K::MoveToEndOfDocument) || e->matches(K::SelectEndOfDocument))
        MoveCaret(size, e->matches(K::SelectEndOfDocument));
    else if (e->matches(K::Delete) || e->key() == Qt::Key_Backspace || e->matches(K::DeleteEndOfWord) ||
             e->matches(K::DeleteStartOfWord)) {
        if (HasSelection()) {
            RemoveSelectedText();
            return true;
        }
        std::size_t a = FCaret, b = FCaret;
        if (e->matches(K::DeleteEndOfWord))
            b = WordEnd(FCaret);
        else if (e->matches(K::DeleteStartOfWord))
            a = WordStart(FCaret);
        else if (e->key() == Qt::Key_Backspace)
            a = prev(FCaret);
        else
            b = next(FCaret);
        Replace(a, b - a, {}, Kind::Deleting);
    } else if (e->matches(K::InsertParagraphSeparator) || e->matches(K::InsertLineSeparator))
        TypeText(QStringLiteral("\n"));
    else if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::ControlModifier)
        TypeText(QStringLiteral("\t"));
    else {
        const QString text = e->text();
        const bool control = (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier);
        if (text.isEmpty() || control || !(text.at(0).isPrint() || text.at(0).isSurrogate()))
            return false;
        TypeText(text);
    }
    return true;
}

void TTextPane::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty())
        TypeText(event->commitString());
    event->accept();
}

QVariant TTextPane::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const std::size_t line = FText.LineOf(FCaret), start = FText.LineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return QRectF(CaretRect().translated(viewport()->pos()));
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<int>(std::min<std::size_t>(FCaret - start, 1 << 30));
    case Qt::ImAnchorPosition:
        return static_cast<int>(
            std::min<std::size_t>(std::clamp(FAnchor, start, FText.LineEnd(line)) - start, 1 << 30));
    case Qt::ImSurroundingText:
        return ToQString(FText.Text(start, std::min<std::size_t>(FText.LineLength(line), 1 << 16)));
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- mouse

void TTextPane::mousePressEvent(QMouseEvent* event)
{
    const std::size_t pos = PositionAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        FSelecting = true;
        FWordSelecting = false;
        MoveCaret(pos, event->modifiers() & Qt::ShiftModifier);
    } else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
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
    std::size_t pos = PositionAt(event->position().toPoint());
    const std::size_t line = FText.LineOf(pos), start = FText.LineStart(line), end = FText.LineEnd(line);
    if (pos == end && pos > start)
        --pos;
    std::size_t a = pos, b = pos;
    if (pos < end) {
        const int cls = WordClass(FText.At(pos));
        while (a > start && WordClass(FText.At(a - 1)) == cls)
            --a;
        while (b < end && WordClass(FText.At(b)) == cls)
            ++b;
    }
    FAnchor = a;
    FWordAnchorEnd = b;
    FSelecting = FWordSelecting = true;
    MoveCaret(b, true);
}

void TTextPane::mouseMoveEvent(QMouseEvent* event)
{
    if (!FSelecting || !(event->buttons() & Qt::LeftButton))
        return;
    FLastMouse = event->position().toPoint();
    if (viewport()->rect().contains(FLastMouse))
        FAutoScroll.stop();
    else if (!FAutoScroll.isActive())
        FAutoScroll.start(50, this);
    std::size_t pos = PositionAt(FLastMouse);
    if (FWordSelecting) {
        const std::size_t wordStart = std::min(FAnchor, FWordAnchorEnd);
        const std::size_t wordEnd = std::max(FAnchor, FWordAnchorEnd);
        if (pos < wordStart) {
            FAnchor = wordEnd;
            pos = pos == FText.LineStart(FText.LineOf(pos)) ? pos : WordStart(pos + 1);
        } else {
            FAnchor = wordStart;
            pos = std::max(pos, wordEnd);
        }
    }
    MoveCaret(pos, true);
}

void TTextPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    FSelecting = false;
    FAutoScroll.stop();
    if (HasSelection() && QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(SelectedText(), QClipboard::Selection);
}

void TTextPane::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == FBlink.timerId()) {
        FCaretShown = !FCaretShown;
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
        FCaret = PositionAt(FLastMouse);
        viewport()->update();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TTextPane::RestartBlink()
{
    FCaretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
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
    FCaretShown = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

// ---- drops

void TTextPane::dragEnterEvent(QDragEnterEvent* event)
{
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
    if (!files.isEmpty()) {
        RunGuarded([&] { DropFiles(files); });
        return;
    }
    MoveCaret(PositionAt(event->position().toPoint()), false); // dragged text goes where it is dropped
    insertPlainText(event->mimeData()->text());
}

// ---- geometry

void TTextPane::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        MeasureFont();
    QAbstractScrollArea::changeEvent(event);
}

void TTextPane::MeasureFont()
{
    FLineHeight = std::ceil(QFontMetricsF(font()).height());
    FAdvances.assign(0x10000, -1);
    MeasureWidth();
    viewport()->update();
}

void TTextPane::MeasureWidth()
{
    // the line that was longest when the text was set (it may be gone after edits), then every
    // line painted widens the range
    ClearLayouts();
    FContentWidth = 0;
    if (FText.LongestLineAtAssign() < FText.LineCount())
        ExtendWidth(LineWidth(FText.LongestLineAtAssign()));
    UpdateScrollBars();
}

qreal TTextPane::Advance(char16_t c) const
{
    qreal& a = FAdvances[c];
    if (a < 0) {
        const QFontMetricsF metrics(font());
        if (QChar::isLowSurrogate(c))
            a = 0; // the high half carries the width of the pair
        else if (QChar::isHighSurrogate(c))
            a = metrics.horizontalAdvance(QChar(0xFFFD));
        else
            a = metrics.horizontalAdvance(QChar(c));
    }
    return a;
}

qreal TTextPane::NextX(qreal x, char16_t c) const
{
    return c == u'\t' ? (std::floor(x / TabStop) + 1) * TabStop : x + Advance(c);
}

bool TTextPane::IsLong(std::size_t line) const
{
    return FText.LineLength(line) > LongLineUnits;
}

TTextPane::LongLine& TTextPane::LongLineUpTo(std::size_t line, std::size_t chunk) const
{
    LongLine& widths = FLongLines[line];
    const std::size_t start = FText.LineStart(line), length = FText.LineLength(line);
    char16_t units[Chunk];
    while (!widths.complete && widths.chunkX.size() <= chunk) {
        if (widths.chunkX.empty()) {
            widths.chunkX.push_back(0);
            continue;
        }
        const std::size_t from = (widths.chunkX.size() - 1) * Chunk, n = std::min(Chunk, length - from);
        FText.Copy(start + from, n, units);
        qreal x = widths.chunkX.back();
        for (std::size_t k = 0; k < n; ++k)
            x = NextX(x, units[k]);
        if (from + n >= length) {
            widths.width = x;
            widths.complete = true;
        } else {
            widths.chunkX.push_back(x);
        }
    }
    return widths;
}

TTextPane::LongLine& TTextPane::LongLineUpToX(std::size_t line, qreal x) const
{
    LongLine& widths = LongLineUpTo(line, 0);
    while (!widths.complete && widths.chunkX.back() <= x)
        LongLineUpTo(line, widths.chunkX.size());
    return widths;
}

qreal TTextPane::Width(std::u16string_view text) const
{
    qreal x = 0;
    for (const char16_t c : text)
        x += c == u'\t' ? TabStop / 2 : Advance(c);
    return x;
}

void TTextPane::LongLineEdited(std::size_t line, std::size_t column, std::u16string_view removed,
                               std::u16string_view inserted)
{
    const auto found = FLongLines.find(line);
    if (found == FLongLines.end())
        return;
    // x at the start of a chunk depends only on what lies before it
    LongLine& widths = found->second;
    widths.chunkX.resize(std::min(widths.chunkX.size(), column / Chunk + 1));
    widths.width += Width(inserted) - Width(removed);
    widths.complete = false;
}

qreal TTextPane::LongLineX(std::size_t line, std::size_t column) const
{
    if (column >= FText.LineLength(line))
        return LongLineUpTo(line, std::size_t(-1)).width; // measured to the end
    const LongLine& widths = LongLineUpTo(line, column / Chunk);
    const std::size_t start = FText.LineStart(line);
    qreal x = widths.chunkX[column / Chunk];
    for (std::size_t i = column / Chunk * Chunk; i < column; ++i) {
        const char16_t c = FText.At(start + i);
        x = NextX(x, c);
    }
    return x;
}

std::size_t TTextPane::LongLineColumnAt(std::size_t line, qreal x) const
{
    if (x <= 0)
        return 0;
    const LongLine& widths = LongLineUpToX(line, x);
    const std::size_t start = FText.LineStart(line), length = FText.LineLength(line);
    if (widths.complete && x >= widths.width)
        return length;
    const auto chunk = std::upper_bound(widths.chunkX.begin(), widths.chunkX.end(), x) - widths.chunkX.begin() - 1;
    std::size_t i = static_cast<std::size_t>(chunk) * Chunk;
    qreal left = widths.chunkX[static_cast<std::size_t>(chunk)];
    for (; i < length; ++i) {
        const char16_t c = FText.At(start + i);
        const qreal right = NextX(left, c);
        if (right > x) {
            const std::size_t column = x - left < right - x ? i : i + 1;
            // never between the halves of a pair (the low half has no width of its own)
            return column < length && QChar::isLowSurrogate(FText.At(start + column)) ? column + 1 : column;
        }
        left = right;
    }
    return length;
}

TTextPane::LineLayout& TTextPane::Layout(std::size_t line, qreal left, qreal right) const
{
    auto found = FLayouts.find(line);
    const bool isLong = IsLong(line);
    if (found != FLayouts.end()) {
        const LineLayout& l = found->second;
        if (!isLong || (l.x <= left && (l.start + l.length == FText.LineLength(line) ||
                                        l.x + l.layout->lineAt(0).naturalTextWidth() >= right)))
            return found->second;
    }
    if (FLayouts.size() >= MaxLayouts)
        FLayouts.clear();
    LineLayout& l = FLayouts[line];
    const std::size_t lineStart = FText.LineStart(line);
    if (isLong) {
        // a screen's width either side, so that short scrolls reuse it
        const qreal margin = std::max(viewport()->width(), 200);
        std::size_t a = LongLineColumnAt(line, left - margin);
        std::size_t b = std::min(FText.LineLength(line), LongLineColumnAt(line, right + margin) + 1);
        if (a > 0 && a < FText.LineLength(line) && QChar::isLowSurrogate(FText.At(lineStart + a)))
            --a;
        if (b < FText.LineLength(line) && QChar::isLowSurrogate(FText.At(lineStart + b)))
            ++b;
        l.start = a;
        l.length = b - a;
        l.x = LongLineX(line, a);
    } else {
        l.start = 0;
        l.length = FText.LineLength(line);
        l.x = 0;
    }
    l.layout = std::make_unique<QTextLayout>(ToQString(FText.Text(lineStart + l.start, l.length)), font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(TabStop);
    if (isLong) {
        // the part starts at l.x within its line: its tab stops are the line's, moved by that
        QList<QTextOption::Tab> stops;
        const qreal first = NextX(l.x, u'\t') - l.x;
        const qreal width = LongLineX(line, l.start + l.length) - l.x;
        for (qreal stop = first; stop <= width + TabStop; stop += TabStop)
            stops.append(QTextOption::Tab(stop, QTextOption::LeftTab));
        option.setTabs(stops);
    }
    l.layout->setTextOption(option);
    l.layout->setCacheEnabled(true);
    l.layout->beginLayout();
    QTextLine textLine = l.layout->createLine();
    textLine.setLineWidth(1e6);
    textLine.setPosition(QPointF(0, 0));
    l.layout->endLayout();
    return l;
}

qreal TTextPane::LineWidth(std::size_t line) const
{
    if (IsLong(line))
        return FLongLines.count(line) ? FLongLines[line].width : LongLineUpTo(line, std::size_t(-1)).width;
    return Layout(line, 0, 0).layout->lineAt(0).naturalTextWidth();
}

qreal TTextPane::XOf(std::size_t pos) const
{
    const std::size_t line = FText.LineOf(pos), column = pos - FText.LineStart(line);
    if (!IsLong(line))
        return Layout(line, 0, 0).layout->lineAt(0).cursorToX(static_cast<int>(column));
    const auto found = FLayouts.find(line);
    if (found != FLayouts.end() && column >= found->second.start &&
        column <= found->second.start + found->second.length)
        return found->second.x +
               found->second.layout->lineAt(0).cursorToX(static_cast<int>(column - found->second.start));
    return LongLineX(line, column);
}

std::size_t TTextPane::PositionAt(std::size_t line, qreal x) const
{
    const std::size_t start = FText.LineStart(line);
    if (!IsLong(line))
        return start + static_cast<std::size_t>(Layout(line, 0, 0).layout->lineAt(0).xToCursor(x));
    const auto found = FLayouts.find(line);
    if (found != FLayouts.end()) {
        const LineLayout& l = found->second;
        const QTextLine textLine = l.layout->lineAt(0);
        if (x >= l.x && x <= l.x + textLine.naturalTextWidth())
            return start + l.start + static_cast<std::size_t>(textLine.xToCursor(x - l.x));
    }
    return start + LongLineColumnAt(line, x);
}

std::size_t TTextPane::PositionAt(const QPoint& p) const
{
    const qint64 row = static_cast<qint64>(std::floor((p.y() - Margin) / LineHeight()));
    const qint64 line =
        std::clamp<qint64>(verticalScrollBar()->value() + row, 0, static_cast<qint64>(FText.LineCount()) - 1);
    return PositionAt(static_cast<std::size_t>(line), p.x() - Margin + horizontalScrollBar()->value());
}

QRect TTextPane::CaretRect() const
{
    const std::size_t line = FText.LineOf(FCaret);
    const qreal y = Margin + (static_cast<qreal>(line) - verticalScrollBar()->value()) * LineHeight();
    const qreal x = Margin - horizontalScrollBar()->value() + XOf(FCaret);
    return QRect(static_cast<int>(std::floor(x)), static_cast<int>(y), 1, static_cast<int>(LineHeight()));
}

int TTextPane::VisibleLines() const
{
    return std::max(1, static_cast<int>((viewport()->height() - Margin) / LineHeight()));
}

void TTextPane::UpdateScrollBars()
{
    const int visible = VisibleLines();
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, static_cast<int>(std::max<qint64>(0, static_cast<qint64>(FText.LineCount()) - visible)));
    v->setPageStep(visible);
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    const qreal total = FContentWidth + 2 * Margin + 1;
    h->setRange(0, std::max(0, static_cast<int>(std::ceil(std::min<qreal>(total, 1e9))) - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(20);
}

void TTextPane::ExtendWidth(qreal width)
{
    if (width > FContentWidth) {
        FContentWidth = width;
        UpdateScrollBars();
    }
}

void TTextPane::ClearLayouts() const
{
    FLayouts.clear();
    FLongLines.clear();
}

void TTextPane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TTextPane::scrollContentsBy(int, int)
{
    viewport()->update();
}

// ---- painting

void TTextPane::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect clip = event->rect();
    const int first = verticalScrollBar()->value();
    const qreal offset = horizontalScrollBar()->value();
    const qreal left = offset - Margin, right = offset + viewport()->width();
    const std::size_t selFrom = std::min(FCaret, FAnchor), selTo = std::max(FCaret, FAnchor);
    const QPalette& pal = palette();
    QTextCharFormat selected;
    selected.setBackground(pal.brush(QPalette::Highlight));
    selected.setForeground(pal.brush(QPalette::HighlightedText));
    painter.setPen(pal.color(QPalette::Text));

    for (std::size_t line = static_cast<std::size_t>(first); line < FText.LineCount(); ++line) {
        const qreal y = Margin + static_cast<qreal>(line - static_cast<std::size_t>(first)) * LineHeight();
        if (y > clip.bottom())
            break;
        if (y + LineHeight() < clip.top())
            continue;
        const LineLayout& l = Layout(line, left, right);
        const std::size_t start = FText.LineStart(line) + l.start;
        QList<QTextLayout::FormatRange> ranges;
        if (selFrom < start + l.length && selTo > start) {
            const std::size_t a = std::max(selFrom, start), b = std::min(selTo, start + l.length);
            ranges.append({static_cast<int>(a - start), static_cast<int>(b - a), selected});
        }
        const qreal x = Margin - offset + l.x;
        l.layout->draw(&painter, QPointF(x, y), ranges, clip);
        const qreal width = l.layout->lineAt(0).naturalTextWidth();
        const std::size_t lineEnd = FText.LineEnd(line);
        if (l.start + l.length == FText.LineLength(line)) {
            ExtendWidth(l.x + width);
            if (selFrom <= lineEnd && selTo > lineEnd) // the selected line break
                painter.fillRect(QRectF(x + width, y, Advance(u' '), LineHeight()), pal.brush(QPalette::Highlight));
        }
    }
    if (hasFocus() && FCaretShown)
        painter.fillRect(CaretRect(), pal.color(QPalette::Text));
}

int PaneLineCount(const TTextPane& pane)
{
    const std::size_t lines = pane.LineCount();
    const bool lastEmpty = pane.IsEmpty() || pane.EndsWithLineBreak();
    return static_cast<int>(lines - (lastEmpty ? 1 : 0));
}
