#include "ui/result/ResultActions.h"

#include "core/compare/ChangeBlocks.h"
#include "core/compare/HtmlReport.h"
#include "core/compare/UnifiedDiff.h"
#include "core/files/SafeWrite.h"
#include "platform/CodePage.h"
#include "ui/BusyCursor.h"
#include "ui/FlowLayout.h"
#include "ui/SlotGuard.h"
#include "ui/pane/PaneEdits.h"
#include "ui/pane/TextPane.h"
#include "ui/result/FollowEdits.h"
#include "ui/result/ResultModel.h"
#include "ui/result/textcompareform.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

std::function<QString(QWidget*, const QString&, const QString&, const QString&)> TResultActions::AskSaveFileName =
    [](QWidget* parent, const QString& caption, const QString& filter, const QString& suffix) {
        QFileDialog dialog(parent, caption);
        dialog.setAcceptMode(QFileDialog::AcceptSave); // asks before overwriting
        dialog.setDefaultSuffix(suffix);
        dialog.setNameFilters({filter, QStringLiteral("Any File (*)")});
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };

namespace {

QString SideName(int side)
{
    return side == 0 ? QStringLiteral("Text #1") : QStringLiteral("Text #2");
}

} // namespace

TResultActions::TResultActions(TFormTextCompare* form) : QObject(form), FForm(form)
{
    FRow = new QWidget(form);
    // wraps onto a further row when the window is narrow (a small screen, a large scale)
    auto* row = new TFlowLayout(FRow, 4, 2);
    row->setContentsMargins(3, 0, 3, 3);
    auto makeAction = [this](const QString& text, const QKeySequence& key, std::function<void()> handler) {
        auto* action = new QAction(text, FForm);
        action->setShortcut(key);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, [handler] { RunGuarded(handler); });
        FForm->addAction(action); // the keys work anywhere in the window
        return action;
    };
    CopyLeft1 =
        makeAction(QStringLiteral("Copy to Text #1"), QKeySequence(Qt::ALT | Qt::Key_Left), [this] { CopyToLeft(); });
    CopyRight1 =
        makeAction(QStringLiteral("Copy to Text #2"), QKeySequence(Qt::ALT | Qt::Key_Right), [this] { CopyToRight(); });
    UndoCopy1 = makeAction(QStringLiteral("Undo Copy"), QKeySequence::Undo, [this] { UndoCopy(); });
    SavePatch1 = makeAction(QStringLiteral("Save as patch\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
                            [this] { SaveAsPatch(); });
    SaveReport1 = makeAction(QStringLiteral("Save as report\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
                             [this] { SaveAsReport(); });

    auto makeButton = [this, row](QAction* action, const QString& text, const QString& tip) {
        auto* button = new QPushButton(text, FRow);
        button->setToolTip(tip.arg(action->shortcut().toString(QKeySequence::NativeText)));
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        row->addWidget(button);
        return button;
    };
    ButtonCopyLeft = makeButton(CopyLeft1, QStringLiteral("\u25C0 Copy to Text #1"),
                                QStringLiteral("The block of changes at the selected row: the lines of Text #2 "
                                               "replace those of Text #1 in its pane (%1)"));
    ButtonCopyRight = makeButton(CopyRight1, QStringLiteral("Copy to Text #2 \u25B6"),
                                 QStringLiteral("The block of changes at the selected row: the lines of Text #1 "
                                                "replace those of Text #2 in its pane (%1)"));
    ButtonUndoCopy =
        makeButton(UndoCopy1, QStringLiteral("Undo Copy"), QStringLiteral("Takes the last copy back in its pane (%1)"));
    row->addSpacing(16);
    ButtonSavePatch = makeButton(SavePatch1, QStringLiteral("Save as patch\u2026"),
                                 QStringLiteral("Saves the differences as a unified diff (%1)"));
    ButtonSaveReport = makeButton(SaveReport1, QStringLiteral("Save as report\u2026"),
                                  QStringLiteral("Saves the comparison as one HTML page (%1)"));
    if (auto* layout = qobject_cast<QVBoxLayout*>(form->layout()))
        layout->insertWidget(1, FRow);

    Note = new QLabel(form);
    // the space the status bar has left, never more: a long note is cut (its whole text is its
    // tool tip), the window keeps its size
    Note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Note->setTextFormat(Qt::PlainText);
    Note->installEventFilter(this);
    if (auto* status = form->findChild<QStatusBar*>())
        status->addWidget(Note, 1);

    connect(FForm->Model(), &QAbstractItemModel::modelReset, this, [this] { UpdateEnabled(); });
    connect(FForm, &TFormTextCompare::ComparisonFinished, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
}

void TResultActions::ShowNote(const QString& text)
{
    FNote = text;
    Note->setToolTip(text);
    FitNote();
}

void TResultActions::FitNote()
{
    // cut with an ellipsis where the status bar has no more room
    Note->setText(Note->fontMetrics().elidedText(FNote, Qt::ElideRight, std::max(0, Note->contentsRect().width())));
}

bool TResultActions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Note && event->type() == QEvent::Resize)
        FitNote();
    return QObject::eventFilter(watched, event);
}

void TResultActions::AddToMenu(QMenu* menu)
{
    menu->addSeparator();
    menu->addAction(CopyRight1);
    menu->addAction(CopyLeft1);
    menu->addAction(UndoCopy1);
}

void TResultActions::SetPanes(TTextPane* left, TTextPane* right)
{
    FPanes = {left, right};
    for (int side = 0; side < 2; ++side)
        if (FPanes[side])
            connect(FPanes[side], &TTextPane::textChanged, this, [this, side] { PaneChanged(side); });
    FForm->Follow()->SetPanes(left, right);
}

void TResultActions::SetCurrent(int side)
{
    FStale[side == 0 ? 0 : 1] = false;
    UpdateEnabled();
}

TTextPane* TResultActions::Pane(int side) const
{
    return FPanes[side == 0 ? 0 : 1].data();
}

void TResultActions::PaneChanged(int side)
{
    if (FEditing)
        return;
    // edited by hand: its lines may have moved, and its last edit is no copy of ours
    FStale[side] = true;
    std::erase(FCopies, side);
    UpdateEnabled();
}

void TResultActions::UpdateEnabled()
{
    const bool compared = FForm->Model()->Compared() && !FForm->Comparing();
    for (QAction* a : {CopyLeft1, CopyRight1, SavePatch1, SaveReport1})
        a->setEnabled(compared);
    UndoCopy1->setEnabled(!FCopies.empty());
    ButtonCopyLeft->setEnabled(compared && Pane(0));
    ButtonCopyRight->setEnabled(compared && Pane(1));
    ButtonSavePatch->setEnabled(compared);
    ButtonSaveReport->setEnabled(compared);
    ButtonUndoCopy->setEnabled(!FCopies.empty());
}

void TResultActions::CopyAcross(int target)
{
    if (FForm->Comparing() || !FForm->Model()->Compared())
        return;
    const core::TextComparison& comparison = FForm->Comparison();
    // the record of the row on screen: with unchanged lines hidden a row is not a record index
    // (and a fold is no record at all)
    const int record = FForm->Model()->RecordOfRow(FForm->CurrentRow());
    const auto block =
        record >= 0 ? core::ChangeBlockAt(comparison.Records(), static_cast<std::size_t>(record)) : std::nullopt;
    if (!block) {
        ShowNote(QStringLiteral("Select a row of a block of changes to copy it"));
        return;
    }
    const int source = 1 - target;
    const std::u16string lines =
        core::LinesWithBreaks(comparison.Text(source), block->firstLine[source], block->endLine[source]);
    EditPaneLines(target, block->firstLine[target], block->endLine[target], lines,
                  QStringLiteral("%1 changed: lines copied from %2 (not saved; its pane's Save saves it)")
                      .arg(SideName(target), SideName(source)),
                  static_cast<int>(block->firstRecord));
}

bool TResultActions::EditPaneLines(int target, std::size_t first, std::size_t end, std::u16string_view lines,
                                   const QString& note, int selectItem)
{
    TTextPane* pane = Pane(target);
    if (!pane) {
        ShowNote(QStringLiteral("%1 is no longer open").arg(SideName(target)));
        return false;
    }
    if (FStale[target]) {
        ShowNote(QStringLiteral("%1 has changed since this comparison: press COMPARE again").arg(SideName(target)));
        return false;
    }
    {
        FEditing = true;
        struct Done {
            bool& editing;
            ~Done() { editing = false; }
        } done{FEditing};
        ReplacePaneLines(*pane, first, end, lines);
    }
    FCopies.push_back(target);
    ShowNote(note);
    RecompareFromPanes(selectItem);
    return true;
}

bool TResultActions::UndoCopy()
{
    if (FCopies.empty() || FForm->Comparing())
        return false;
    const int side = FCopies.back();
    TTextPane* pane = Pane(side);
    FCopies.pop_back();
    if (!pane || !pane->CanUndo()) {
        UpdateEnabled();
        return false;
    }
    {
        FEditing = true;
        struct Done {
            bool& editing;
            ~Done() { editing = false; }
        } done{FEditing};
        pane->undo();
    }
    ShowNote(QStringLiteral("%1 changed: the last copy taken back").arg(SideName(side)));
    RecompareFromPanes(FForm->Model()->ItemOfRow(FForm->CurrentRow()));
    return true;
}

void TResultActions::RecompareFromPanes(int selectItem)
{
    const core::TextComparison& comparison = FForm->Comparison();
    core::LinedText texts[2];
    for (int side = 0; side < 2; ++side) {
        if (TTextPane* pane = Pane(side)) {
            // the whole text, as COMPARE hands it over (a NUL is a character like any other)
            texts[side] = PaneLinedText(*pane);
        } else {
            texts[side] = comparison.Text(side);
        }
        FStale[side] = false;
    }
    FForm->Follow()->TextsTaken();
    // the view stays where it was: put back once the comparison has ended
    QTableView* grid = FForm->ResultGrid;
    const int top = grid->verticalScrollBar()->value(), left = grid->horizontalScrollBar()->value();
    auto restore = [this, grid, top, left, selectItem] {
        const TResultModel* model = FForm->Model();
        const int items = model->ItemCount();
        const int row = items > 0 ? std::max(0, model->RowOfItem(std::clamp(selectItem, 0, items - 1))) : 0;
        if (model->rowCount() > 0) {
            const QModelIndex index = model->index(std::min(row, model->rowCount() - 1), 0);
            grid->selectionModel()->setCurrentIndex(index,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        grid->verticalScrollBar()->setValue(top);
        grid->horizontalScrollBar()->setValue(left);
        UpdateEnabled();
    };
    const QMetaObject::Connection finished =
        connect(FForm, &TFormTextCompare::ComparisonFinished, this, restore, Qt::SingleShotConnection);
    if (!FForm->CompareTexts(std::move(texts[0]), std::move(texts[1])) || !FForm->Comparing()) {
        // nothing runs (a text without lines is not compared)
        disconnect(finished);
        restore();
    }
}

std::string TResultActions::SourceFile(int side) const
{
    // as the system names it: the bytes velquist-diff would print for the same name
    const QByteArray name = QFile::encodeName(FForm->SourceName(side));
    return name.toStdString();
}

namespace {

// whether two texts have the same lines (a line's text, not its line end)
bool SameLines(const core::LinedText& a, const core::LinedText& b)
{
    if (a.Count() != b.Count())
        return false;
    for (std::size_t i = 0; i < a.Count(); ++i) {
        const bool same = a.IsUtf8() && b.IsUtf8()     ? a.Utf8Line(i) == b.Utf8Line(i)
                          : !a.IsUtf8() && !b.IsUtf8() ? a.Line(i) == b.Line(i)
                                                       : a.LineText(i) == b.LineText(i);
        if (!same)
            return false;
    }
    return true;
}

// A file's own bytes, when the file still holds the compared text line for line (so that a
// patch of them applies to the file as it is, with its line ends and encoding); nothing else.
std::optional<core::RawText> FileBytesOf(const std::string& file, const core::LinedText& compared)
{
    if (file.empty())
        return std::nullopt;
    try {
        core::RawFile read = core::ReadRawFile(file, platform::AnsiCodePage().c_str());
        if (SameLines(read.text, compared))
            return std::move(read.raw);
    } catch (const std::exception&) {
        // gone or unreadable since it was loaded: the text as compared
    }
    return std::nullopt;
}

} // namespace

std::string TResultActions::PatchText() const
{
    const core::TextComparison& comparison = FForm->Comparison();
    if (!comparison.Compared())
        throw std::runtime_error("The texts have not been compared");
    const std::string now = core::FormatPatchTime([] {
        std::timespec t{};
        std::timespec_get(&t, TIME_UTC);
        return t;
    }());
    // a text that came from a file is named after it, with its time (as velquist-diff -u names
    // it), so that patch and git apply find the file; the others by their panes
    core::PatchFileLabel labels[2];
    std::optional<core::RawText> files[2];
    for (int side = 0; side < 2; ++side) {
        const std::string file = SourceFile(side);
        labels[side] =
            file.empty() ? core::PatchFileLabel{SideName(side).toStdString(), now} : core::PatchLabelOfFile(file);
        files[side] = FileBytesOf(file, comparison.Text(side));
    }
    // Each text as its file holds it when it still does, else as its pane saves it (a last line
    // without a break kept so), else as compared.
    auto rawText = [&](int side, bool fromPane) {
        if (files[side])
            return *files[side];
        return fromPane ? core::RawTextOfText(Pane(side)->TextView()) : core::RawTextOfLines(comparison.Text(side));
    };
    // ignored blocks of changes stay out of the patch, as with velquist-diff -u
    const core::PatchOptions patchOptions = core::PatchOptionsOf(comparison.Options(), &comparison.Ignored());
    if (Pane(0) && Pane(1) && !FStale[0] && !FStale[1]) {
        try {
            return core::MakeUnifiedDiff(comparison.Records(), rawText(0, true), rawText(1, true), patchOptions, 3,
                                         labels[0], labels[1]);
        } catch (const std::invalid_argument&) {
            // a pane holds lines the comparison does not
        }
    }
    return core::MakeUnifiedDiff(comparison.Records(), rawText(0, false), rawText(1, false), patchOptions, 3, labels[0],
                                 labels[1]);
}

std::string TResultActions::ReportHtml() const
{
    // named as velquist-diff --html names them: the files, else the panes
    std::string names[2];
    for (int side = 0; side < 2; ++side) {
        names[side] = SourceFile(side);
        if (names[side].empty())
            names[side] = SideName(side).toStdString();
    }
    return core::MakeHtmlReport(FForm->Comparison(), names[0], names[1]);
}

void TResultActions::SaveAsPatch()
{
    if (FForm->Comparing() || !FForm->Model()->Compared())
        return;
    const QString name = AskSaveFileName(FForm, QStringLiteral("Save as patch"),
                                         QStringLiteral("Patch (*.patch *.diff)"), QStringLiteral("patch"));
    if (name.isEmpty())
        return;
    BusyCursor busy;
    const std::string patch = PatchText();
    core::WriteFileSafely(name, QByteArrayView(patch.data(), static_cast<qsizetype>(patch.size())),
                          core::WriteTarget::UserFile);
    ShowNote(patch.empty() ? QStringLiteral("No differences: the patch is empty") : QStringLiteral("Patch saved"));
}

void TResultActions::SaveAsReport()
{
    if (FForm->Comparing() || !FForm->Model()->Compared())
        return;
    const QString name = AskSaveFileName(FForm, QStringLiteral("Save as report"),
                                         QStringLiteral("HTML page (*.html *.htm)"), QStringLiteral("html"));
    if (name.isEmpty())
        return;
    BusyCursor busy;
    const std::string html = ReportHtml();
    core::WriteFileSafely(name, QByteArrayView(html.data(), static_cast<qsizetype>(html.size())),
                          core::WriteTarget::UserFile);
    ShowNote(QStringLiteral("Report saved"));
}
