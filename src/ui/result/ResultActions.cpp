#include "ui/result/ResultActions.h"

#include "core/compare/ChangeBlocks.h"
#include "core/compare/HtmlReport.h"
#include "core/compare/UnifiedDiff.h"
#include "core/files/SafeWrite.h"
#include "ui/BusyCursor.h"
#include "ui/FlowLayout.h"
#include "ui/SlotGuard.h"
#include "ui/pane/PaneEdits.h"
#include "ui/pane/TextPane.h"
#include "ui/result/ResultModel.h"
#include "ui/result/textcompareform.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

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
    if (auto* status = form->findChild<QStatusBar*>())
        status->addWidget(Note, 1);

    connect(FForm->Model(), &QAbstractItemModel::modelReset, this, [this] { UpdateEnabled(); });
    connect(FForm, &TFormTextCompare::ComparisonFinished, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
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
    const int row = FForm->CurrentRow();
    const auto block = core::ChangeBlockAt(comparison.Records(), static_cast<std::size_t>(std::max(row, 0)));
    if (!block) {
        Note->setText(QStringLiteral("Select a row of a block of changes to copy it"));
        return;
    }
    TTextPane* pane = Pane(target);
    if (!pane) {
        Note->setText(QStringLiteral("%1 is no longer open").arg(SideName(target)));
        return;
    }
    if (FStale[target]) {
        Note->setText(
            QStringLiteral("%1 has changed since this comparison: press COMPARE again").arg(SideName(target)));
        return;
    }
    const int source = 1 - target;
    const std::u16string lines =
        core::LinesWithBreaks(comparison.Text(source), block->firstLine[source], block->endLine[source]);
    {
        FEditing = true;
        struct Done {
            bool& editing;
            ~Done() { editing = false; }
        } done{FEditing};
        ReplacePaneLines(*pane, block->firstLine[target], block->endLine[target], lines);
    }
    FCopies.push_back(target);
    Note->setText(QStringLiteral("%1 changed: lines copied from %2 (not saved; its pane's Save saves it)")
                      .arg(SideName(target), SideName(source)));
    RecompareFromPanes(static_cast<int>(block->firstRow));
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
    Note->setText(QStringLiteral("%1 changed: the last copy taken back").arg(SideName(side)));
    RecompareFromPanes(FForm->CurrentRow());
    return true;
}

void TResultActions::RecompareFromPanes(int selectRow)
{
    const core::TextComparison& comparison = FForm->Comparison();
    core::LinedText texts[2];
    for (int side = 0; side < 2; ++side) {
        if (TTextPane* pane = Pane(side)) {
            // as COMPARE hands it over: the text ends at a NUL
            std::u16string text(pane->TextView());
            if (const auto nul = text.find(u'\0'); nul != std::u16string::npos)
                text.resize(nul);
            texts[side] = core::LinedText(std::move(text));
        } else {
            texts[side] = comparison.Text(side);
        }
        FStale[side] = false;
    }
    // the view stays where it was: put back once the comparison has ended
    QTableView* grid = FForm->ResultGrid;
    const int top = grid->verticalScrollBar()->value(), left = grid->horizontalScrollBar()->value();
    auto restore = [this, grid, top, left, selectRow] {
        const int rows = FForm->Model()->rowCount();
        if (rows > 0) {
            const QModelIndex index = FForm->Model()->index(std::clamp(selectRow, 0, rows - 1), 0);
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

std::string TResultActions::PatchText() const
{
    const core::TextComparison& comparison = FForm->Comparison();
    if (!comparison.Compared())
        throw std::runtime_error("The texts have not been compared");
    const bool ignoring = comparison.Options().ignoreCase || comparison.Options().ignoreWhitespace;
    const std::string now = core::FormatPatchTime([] {
        std::timespec t{};
        std::timespec_get(&t, TIME_UTC);
        return t;
    }());
    const core::PatchFileLabel label1{"Text #1", now}, label2{"Text #2", now};
    // the texts as their panes save them (a last line without a break kept so), else as compared
    if (Pane(0) && Pane(1) && !FStale[0] && !FStale[1]) {
        try {
            return core::MakeUnifiedDiff(comparison.Records(), core::RawTextOfText(Pane(0)->TextView()),
                                         core::RawTextOfText(Pane(1)->TextView()), ignoring, 3, label1, label2);
        } catch (const std::invalid_argument&) {
            // the panes hold lines the comparison did not (after a NUL)
        }
    }
    return core::MakeUnifiedDiff(comparison.Records(), core::RawTextOfLines(comparison.Text(0)),
                                 core::RawTextOfLines(comparison.Text(1)), ignoring, 3, label1, label2);
}

std::string TResultActions::ReportHtml() const
{
    return core::MakeHtmlReport(FForm->Comparison(), "Text #1", "Text #2");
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
    Note->setText(patch.empty() ? QStringLiteral("No differences: the patch is empty") : QStringLiteral("Patch saved"));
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
    Note->setText(QStringLiteral("Report saved"));
}
