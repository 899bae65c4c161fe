/*
 * Lays a finished comparison out on a printer's pages and offers that as three actions: print,
 * preview and PDF. The actions end in PrintTo, which asks PrintedRows for a flat list of rows,
 * works out from the printer's own metrics how many fit on a page, and paints a header and the
 * rows page by page. The comparison is read from the form while painting, so the handlers first
 * check that it is complete and not running. The checkable OnlyChanges1 is shared state, read at
 * the moment of painting.
 */
#include "ui/result/ResultPrint.h"

#include "ui/BusyCursor.h"
#include "ui/SlotGuard.h"
#include "ui/result/ResultActions.h"
#include "ui/result/ResultGridDelegate.h"
#include "ui/result/ResultModel.h"
#include "ui/result/SourceNames.h"
#include "ui/result/textcompareform.h"

#include <QAction>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <cmath>

using namespace textdiff;

// The form must already have its model and its row of actions, because both are used here. The
// button and the actions are created before UpdateEnabled runs, as it touches them.
TResultPrint::TResultPrint(TFormTextCompare* form) : QObject(form), FForm(form)
{
    auto makeAction = [this](const QString& text, const QKeySequence& key, std::function<void()> handler) {
        // The action belongs to the form and is also added to it, so that its shortcut works while
        // the menu is closed. The handler goes through RunGuarded because PrintTo can throw, and
        // Qt does not support exceptions leaving a slot.
        auto* action = new QAction(text, FForm);
        action->setShortcut(key);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, [handler] { RunGuarded(handler); });
        FForm->addAction(action);
        return action;
    };
    Print1 = makeAction(QStringLiteral("Print\u2026"), QKeySequence::Print, [this] { Print(); });
    PrintPreview1 = makeAction(QStringLiteral("Print preview\u2026"), QKeySequence(), [this] { PrintPreview(); });
    SavePdf1 = makeAction(QStringLiteral("Save as PDF\u2026"), QKeySequence(), [this] { SaveAsPdf(); });
    // The text takes ContextLines once, here, while PrintedRows reads it at every call: a later
    // change of the value would not show in the menu.
    OnlyChanges1 = new QAction(QStringLiteral("Only the changes (%1 lines around each)").arg(ContextLines), this);
    OnlyChanges1->setCheckable(true);

    // QPushButton::setMenu does not take ownership, so the form is made the menu's parent.
    auto* menu = new QMenu(form);
    menu->addAction(Print1);
    menu->addAction(PrintPreview1);
    menu->addAction(SavePdf1);
    menu->addSeparator();
    menu->addAction(OnlyChanges1);
    ButtonPrint = new QPushButton(QStringLiteral("Print"), form->Actions()->Row());
    ButtonPrint->setToolTip(QStringLiteral("Print the comparison, preview it or save it as PDF (%1)")
                                .arg(Print1->shortcut().toString(QKeySequence::NativeText)));
    ButtonPrint->setMenu(menu);
    if (QLayout* row = form->Actions()->Row()->layout())
        row->addWidget(ButtonPrint);

    // Whether printing is possible depends on the model and on the form's running state, so a
    // signal from each brings the actions up to date.
    connect(FForm->Model(), &QAbstractItemModel::modelReset, this, [this] { UpdateEnabled(); });
    connect(FForm, &TFormTextCompare::ComparisonFinished, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
}

// The same action objects go into the second menu, so their enabled state follows by itself.
// OnlyChanges1 is not added, yet its check mark still applies to what is started from there.
void TResultPrint::AddToMenu(QMenu* menu)
{
    menu->addSeparator();
    menu->addAction(Print1);
    menu->addAction(PrintPreview1);
    menu->addAction(SavePdf1);
}

void TResultPrint::UpdateEnabled()
{
    const bool compared = FForm->Model()->Compared() && !FForm->Comparing();
    for (QAction* a : {Print1, PrintPreview1, SavePdf1})
        a->setEnabled(compared);
    ButtonPrint->setEnabled(compared);
}

// For 10 records with one change at index 5 and ContextLines 3, records 2 to 8 are shown and the
// result is -3, 2, 3, 4, 5, 6, 7, 8, -2: two lines left out before, one after. Without any change
// the result is a single negative entry for all records; without records it is empty.
std::vector<long long> TResultPrint::PrintedRows(bool onlyChanges) const
{
    const auto& records = FForm->Comparison().Records();
    std::vector<long long> rows;
    if (!onlyChanges) {
        rows.resize(records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            rows[i] = static_cast<long long>(i);
        return rows;
    }
    // each change with ContextLines records before and after it
    const long long n = static_cast<long long>(records.size());
    // Marking first and collecting afterwards keeps a record from being listed twice when the
    // surroundings of two changes overlap.
    std::vector<bool> shown(records.size(), false);
    for (long long i = 0; i < n; ++i)
        if (records[static_cast<std::size_t>(i)].Kind != ckNone)
            for (long long k = std::max(0LL, i - ContextLines); k <= std::min(n - 1, i + ContextLines); ++k)
                shown[static_cast<std::size_t>(k)] = true;
    long long left = 0;
    for (long long i = 0; i < n; ++i) {
        if (!shown[static_cast<std::size_t>(i)]) {
            ++left;
            continue;
        }
        // A gap is written just before the record that ends it. Since left is at least 1, the
        // entry is -2 or less and cannot be taken for index 0.
        if (left > 0)
            rows.push_back(-(left + 1));
        left = 0;
        rows.push_back(i);
    }
    // The gap after the last shown record has no record to end it, so it is written here.
    if (left > 0)
        rows.push_back(-(left + 1));
    return rows;
}

// Does not check whether a comparison is running; the caller has to. The layout is computed anew
// from the printer at every call, so a changed paper size or orientation is taken into account.
int TResultPrint::PrintTo(QPrinter& printer, bool onlyChanges) const
{
    const core::TextComparison& comparison = FForm->Comparison();
    const auto& records = comparison.Records();
    const std::vector<long long> rows = PrintedRows(onlyChanges);

    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer could not be started");
    // Only the size of the printable area is used: the painter's origin already lies at its top
    // left corner, so coordinates start at 0.
    const QRectF page(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    QFont font(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(8);
    QFont headerFont(FForm->font().family());
    headerFont.setPointSizeF(9);
    QFont boldHeader = headerFont;
    boldHeader.setBold(true);
    // Measured for the printer, not the screen, because every position below is in printer pixels.
    const QFontMetricsF fm(font, &printer), hm(headerFont, &printer);
    const qreal lineHeight = std::ceil(fm.lineSpacing() * 1.2);
    const qreal headerHeight = std::ceil(hm.lineSpacing() * 2.6);
    const qreal pad = fm.averageCharWidth() * 0.5;
    const qsizetype lines = std::max<qsizetype>(1, std::max(comparison.Text(0).Count(), comparison.Text(1).Count()));
    // Room for one digit more than the larger line count has, so both number columns are equally
    // wide. 1234 lines give the width of five zeros plus the padding.
    const qreal numberWidth = fm.horizontalAdvance(QString(QString::number(lines).size() + 1, u'0')) + 2 * pad;
    const qreal lineWidth = (page.width() - 2 * numberWidth) / 2;
    // At least one row a page, however small the paper, which also keeps the division below from
    // dividing by zero. The page count is rounded up: 101 rows at 50 a page give 150 / 50 = 3.
    // With no rows there is still one page, with its header.
    const int perPage = std::max(1, static_cast<int>((page.height() - headerHeight) / lineHeight));
    const int pages = std::max(1, static_cast<int>((rows.size() + perPage - 1) / perPage));

    const textdiff::TDiffStats s = comparison.Stats();
    // "Text #1", or "Text #1: " and the file it came from
    auto name = [&](int side) {
        const QString& file = FForm->SourceName(side);
        const QString text = side == 0 ? QStringLiteral("Text #1") : QStringLiteral("Text #2");
        return file.isEmpty() ? text : text + QStringLiteral(": ") + file;
    };
    const QString counters = QStringLiteral("Matches: %1   Modifies: %2   Adds: %3   Deletes: %4%5")
                                 .arg(s.matches)
                                 .arg(s.modifies)
                                 .arg(s.adds)
                                 .arg(s.deletes)
                                 .arg(onlyChanges ? QStringLiteral("   (only the changes)") : QString());
    const QColor rule(120, 120, 120);
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            printer.newPage();
        // the header: both names, the counters, the page
        painter.setPen(Qt::black);
        // Set again on every page, since the rows of the page before left the painter with their
        // own font.
        painter.setFont(boldHeader);
        const qreal half = page.width() / 2;
        const QRectF first(0, 0, half - pad, hm.lineSpacing());
        painter.drawText(first, Qt::AlignLeft | Qt::AlignVCenter,
                         hm.elidedText(name(0), Qt::ElideMiddle, first.width()));
        const QRectF second(half + pad, 0, half - pad, hm.lineSpacing());
        painter.drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                         hm.elidedText(name(1), Qt::ElideMiddle, second.width()));
        painter.setFont(headerFont);
        const QRectF info(0, hm.lineSpacing() * 1.1, page.width(), hm.lineSpacing());
        painter.drawText(info, Qt::AlignLeft | Qt::AlignVCenter, counters);
        painter.drawText(info, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
        painter.setPen(rule);
        painter.drawLine(QPointF(0, headerHeight - lineHeight * 0.4),
                         QPointF(page.width(), headerHeight - lineHeight * 0.4));

        // the rows
        painter.setFont(font);
        const std::size_t from = static_cast<std::size_t>(p) * static_cast<std::size_t>(perPage);
        const std::size_t to = std::min(rows.size(), from + static_cast<std::size_t>(perPage));
        for (std::size_t k = from; k < to; ++k) {
            const qreal y = headerHeight + static_cast<qreal>(k - from) * lineHeight;
            const long long row = rows[k];
            // Undoes the encoding of PrintedRows: -3 gives 3 - 1 = 2 lines. The row spans both
            // columns and skips the dividing line drawn below.
            if (row < 0) {
                painter.setPen(rule);
                painter.drawText(QRectF(0, y, page.width(), lineHeight), Qt::AlignCenter,
                                 QStringLiteral("\u22EF %1 unchanged lines \u22EF").arg(-row - 1));
                continue;
            }
            const TCompareRec& r = records[static_cast<std::size_t>(row)];
            const QColor fill = KindColor(r.Kind);
            qreal x = 0;
            for (int side = 0; side < 2; ++side) {
                // An added record has no line on the left and a deleted one none on the right;
                // that side gets its colour but neither number nor text.
                const bool has = r.Kind != (side == 0 ? ckAdd : ckDelete);
                const QRectF number(x, y, numberWidth, lineHeight);
                const QRectF cell(x + numberWidth, y, lineWidth, lineHeight);
                if (r.Kind != ckNone)
                    painter.fillRect(cell, fill);
                painter.setPen(QColor(90, 90, 90));
                if (has) {
                    const int index = side == 0 ? r.oldIndex1 : r.oldIndex2;
                    painter.drawText(number.adjusted(0, 0, -pad, 0), Qt::AlignRight | Qt::AlignVCenter,
                                     QString::number(index + 1));
                    painter.setPen(Qt::black);
                    // The clip cuts long text at the column's edge. It has to be undone by
                    // restore, or the next number column would not be painted.
                    painter.save();
                    painter.setClipRect(cell);
                    // no more than a page is wide can show
                    std::u16string line = comparison.LineText(side, static_cast<std::size_t>(index));
                    if (line.size() > 2000)
                        line.resize(2000);
                    QString text = QString::fromStdU16String(line);
                    // A tab becomes four spaces wherever it stands; it is not aligned to tab
                    // stops.
                    text.replace(u'\t', QStringLiteral("    "));
                    painter.drawText(cell.adjusted(pad, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
                    painter.restore();
                }
                x += numberWidth + lineWidth;
            }
            painter.setPen(QColor(200, 200, 200));
            painter.drawLine(QPointF(numberWidth + lineWidth, y), QPointF(numberWidth + lineWidth, y + lineHeight));
        }
    }
    painter.end();
    return pages;
}

// Like PrintTo, leaves it to the caller to make sure that a finished comparison is there.
int TResultPrint::SavePdf(const QString& fileName, bool onlyChanges) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(FForm->windowTitle());
    return PrintTo(printer, onlyChanges);
}

void TResultPrint::Print()
{
    if (FForm->Comparing() || !FForm->Model()->Compared())
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog opens, so landscape is what it starts with; PrintTo measures the
    // printer after the user's choices.
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, FForm);
    if (dialog.exec() != QDialog::Accepted)
        return;
    BusyCursor busy;
    PrintTo(printer, OnlyChanges1->isChecked());
}

void TResultPrint::PrintPreview()
{
    if (FForm->Comparing() || !FForm->Model()->Compared())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog dialog(&printer, FForm);
    // The preview asks for painting again whenever its page settings change, so this can run
    // several times for one dialog.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* p) { RunGuarded([&] { PrintTo(*p, OnlyChanges1->isChecked()); }); });
    dialog.exec();
}

void TResultPrint::SaveAsPdf()
{
    if (FForm->Comparing() || !FForm->Model()->Compared())
        return;
    const QString name = TResultActions::AskSaveFileName(FForm, QStringLiteral("Save as PDF"),
                                                         QStringLiteral("PDF document (*.pdf)"), QStringLiteral("pdf"));
    // Without a name nothing is written.
    if (name.isEmpty())
        return;
    BusyCursor busy;
    SavePdf(name, OnlyChanges1->isChecked());
}
