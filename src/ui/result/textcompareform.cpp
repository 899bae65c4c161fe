#include "textcompareform.h"

#include "ResultGridDelegate.h"
#include "ResultModel.h"
#include "core/files/TextFile.h"
#include "platform/CodePage.h"
#include "ui/ScreenPlacement.h"
#include "ui/SlotGuard.h"
#include "ui/StandInFont.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <future>
#include <optional>

using namespace textdiff;

// ---------------------------------------------------------------- the worker

// One comparison on its worker thread. The worker owns the comparison while it runs (the window
// reads only its texts meanwhile) and keeps it alive until it ends, also when the window has
// gone; it hands its result back through the future of the promise.
struct TFormTextCompare::TRun {
    std::shared_ptr<core::TextComparison> comparison;
    std::atomic<bool> cancel{false};
    std::atomic<int> progress{0}; // per mille of the work
    std::exception_ptr error;     // written by the worker before the promise finishes
};

namespace {

// The threads of the comparisons: one for each window that compares, however many they are
// (the global pool has only as many threads as cores). Waits for the runs when the program ends;
// they have been cancelled by then.
QThreadPool& ComparisonThreads()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(1024);
        return p;
    }();
    return *pool;
}

} // namespace

// ---------------------------------------------------------------- window

TFormTextCompare::TFormTextCompare(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Text Compare"));
    resize(736, 418);
    setFont(StandInFont(11));

    auto* Panel1 = new QWidget(this);
    Panel1->setFixedHeight(41);
    Button1 = new QPushButton(QStringLiteral("Previous"), Panel1);
    Button1->setGeometry(3, 3, 100, 35);
    Button2 = new QPushButton(QStringLiteral("Next"), Panel1);
    Button2->setGeometry(103, 3, 100, 35);
    CheckBoxIgnoreCase = new QCheckBox(QStringLiteral("Ignore Case"), Panel1);
    CheckBoxIgnoreCase->setGeometry(232, 12, 97, 17);
    CheckBoxIgnoreWhiteSpace = new QCheckBox(QStringLiteral("Ignore Whitespace"), Panel1);
    CheckBoxIgnoreWhiteSpace->setGeometry(335, 12, 130, 17);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->addItems({QStringLiteral("Sequence Comparison Algorithm"), QStringLiteral("Difference Algorithm")});
    ComboBox1->setGeometry(480, 9, 209, 23);
    // "Show changes within lines" joins the other check boxes; the list box and the window make room
    CheckBoxShowLineChanges = new QCheckBox(QStringLiteral("Show changes within lines"), Panel1);
    CheckBoxShowLineChanges->setChecked(true);
    CheckBoxShowLineChanges->setGeometry(470, 12, CheckBoxShowLineChanges->sizeHint().width(), 17);
    ComboBox1->move(CheckBoxShowLineChanges->geometry().right() + 14, ComboBox1->y());
    resize(ComboBox1->geometry().right() + 48, height());

    FComparison = std::make_shared<core::TextComparison>();
    FModel = new TResultModel(FComparison, this);
    ResultGrid = new QTableView(this);
    ResultGrid->setModel(FModel);
    ResultGrid->setItemDelegate(new TResultGridDelegate(ResultGrid));
    ResultGrid->horizontalHeader()->hide();
    ResultGrid->verticalHeader()->hide();
    ResultGrid->setShowGrid(false);
    ResultGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ResultGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ResultGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResultGrid->setWordWrap(false);
    ResultGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ResultGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ResultGrid->verticalHeader()->setDefaultSectionSize(17);
    ResultGrid->horizontalHeader()->setMinimumSectionSize(1);
    ResultGrid->setColumnWidth(0, 40);
    ResultGrid->setColumnWidth(2, 40);
    QFont gridFont(QStringLiteral("Liberation Mono")); // metrics of Courier New
    gridFont.setStyleHint(QFont::Monospace);
    gridFont.setPixelSize(12);
    ResultGrid->setFont(gridFont);
    ResultGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    Copy1 = PopupMenu1->addAction(QStringLiteral("Copy"), this, Guarded(this, &TFormTextCompare::Copy1Click));
    connect(ResultGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(ResultGrid->viewport()->mapToGlobal(pos)); });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(true);
    for (QLabel*& panel : StatusPanels) {
        panel = new QLabel(StatusBar1);
        panel->setFixedWidth(100);
        StatusBar1->addWidget(panel);
    }
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedWidth(160);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), StatusBar1);
    ButtonCancel->setCursor(Qt::ArrowCursor); // clickable while the rest of the window is busy
    StatusBar1->addPermanentWidget(ProgressBar1);
    StatusBar1->addPermanentWidget(ButtonCancel);
    ProgressBar1->hide();
    ButtonCancel->hide();
    connect(ButtonCancel, &QPushButton::clicked, this, Guarded(this, &TFormTextCompare::ButtonCancelClick));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(ResultGrid, 1);
    layout->addWidget(StatusBar1);

    connect(Button1, &QPushButton::clicked, this, Guarded(this, &TFormTextCompare::Button1Click));
    connect(Button2, &QPushButton::clicked, this, Guarded(this, &TFormTextCompare::Button2Click));
    // like a VCL check box, a change from code fires the handler too (SetOptions does not)
    connect(CheckBoxIgnoreCase, &QCheckBox::toggled, this, Guarded(this, &TFormTextCompare::CheckBoxIgnoreCaseClick));
    connect(CheckBoxIgnoreWhiteSpace, &QCheckBox::toggled, this,
            Guarded(this, &TFormTextCompare::CheckBoxIgnoreWhiteSpaceClick));
    connect(ComboBox1, &QComboBox::activated, this, Guarded(this, &TFormTextCompare::ComboBox1Change));
    connect(CheckBoxShowLineChanges, &QCheckBox::toggled, this,
            Guarded(this, &TFormTextCompare::CheckBoxShowLineChangesClick));

    // Keys: F7 and Shift+F7 step through the changes, Ctrl+C copies the selected row. Nothing
    // else in the window uses them (the grid's own Ctrl+C copied a single cell).
    auto addKey = [this](const QKeySequence& key, QPushButton* button, const QString& tip) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, button, &QPushButton::click); // nothing while disabled
        addAction(action);
        button->setToolTip(tip.arg(key.toString(QKeySequence::NativeText)));
    };
    addKey(QKeySequence(Qt::SHIFT | Qt::Key_F7), Button1, QStringLiteral("Previous block of changes (%1)"));
    addKey(QKeySequence(Qt::Key_F7), Button2, QStringLiteral("Next block of changes (%1)"));
    Copy1->setShortcut(QKeySequence::Copy);
    Copy1->setShortcutVisibleInContextMenu(true);
    addAction(Copy1);

    ResultGrid->viewport()->installEventFilter(this);
    PlaceOnScreen(*this);
    FProgressTimer = new QTimer(this);
    FProgressTimer->setInterval(50);
    connect(FProgressTimer, &QTimer::timeout, this, Guarded(this, &TFormTextCompare::ShowProgress));
}

TFormTextCompare::~TFormTextCompare()
{
    // a run still going on stops at its next check and frees its data itself
    CancelComparison();
}

bool TFormTextCompare::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ResultGrid->viewport() && event->type() == QEvent::Resize)
        FormResize();
    return QWidget::eventFilter(watched, event);
}

void TFormTextCompare::FormResize()
{
    // the number columns fit the largest line number, 40 pixels at least; the line columns
    // share the rest
    const qsizetype lines = std::max(FComparison->Text(0).Count(), FComparison->Text(1).Count());
    const int digits = ResultGrid->fontMetrics().horizontalAdvance(QString::number(std::max<qsizetype>(lines, 1)));
    const int number = std::max(40, digits + 8);
    ResultGrid->setColumnWidth(0, number);
    ResultGrid->setColumnWidth(2, number);
    const int w = (ResultGrid->viewport()->width() - 2 * number) / 2;
    ResultGrid->setColumnWidth(1, std::max(w, 1));
    ResultGrid->setColumnWidth(3, std::max(w, 1));
}

void TFormTextCompare::closeEvent(QCloseEvent* event)
{
    // the window cannot be shown again: a running comparison ends and the texts, numbers and
    // records go (once the run has returned)
    hide();
    event->ignore();
    FClosed = true;
    if (FRun)
        CancelComparison(); // the data goes when the worker has let go of it
    else
        ReleaseData();
}

void TFormTextCompare::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && FRun) {
        CancelComparison();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormTextCompare::ReleaseData()
{
    FComparison->Clear();
    ClearResults();
}

void TFormTextCompare::CancelComparison()
{
    FRerun = false;
    if (FRun)
        FRun->cancel = true;
}

void TFormTextCompare::ButtonCancelClick()
{
    if (FRun)
        CancelComparison();
    else
        Recompare(); // "Compare" after a cancel
}

void TFormTextCompare::ShowProgress()
{
    // a comparison that takes longer than half a second shows how far it has got
    if (!FRun || QDateTime::currentMSecsSinceEpoch() - FRunStarted < ProgressDelayMs)
        return;
    if (ProgressBar1->isHidden()) {
        ButtonCancel->setText(QStringLiteral("Cancel"));
        ProgressBar1->show();
        ButtonCancel->show();
    }
    const int value = FRun->progress.load(std::memory_order_relaxed);
    if (value > ProgressBar1->value()) // an estimate that grew never moves the bar back
        ProgressBar1->setValue(value);
}

void TFormTextCompare::SetOptions(const core::CompareOptions& options)
{
    const QSignalBlocker blockCase(CheckBoxIgnoreCase), blockSpace(CheckBoxIgnoreWhiteSpace);
    CheckBoxIgnoreCase->setChecked(options.ignoreCase);
    CheckBoxIgnoreWhiteSpace->setChecked(options.ignoreWhitespace);
    ComboBox1->setCurrentIndex(options.algorithm == algND ? 1 : 0);
    FComparison->SetOptions(options);
}

void TFormTextCompare::ClearResults()
{
    FModel->SetEmpty();
    for (QLabel* panel : StatusPanels)
        panel->clear();
}

namespace {

// A file's text as the result window reads it: a mark decides the encoding, otherwise the
// ANSI code page; the text ends at a NUL. Nothing for a file that is not there.
std::optional<core::LinedText> ReadCompared(const QString& filename)
{
    if (!QFileInfo::exists(filename))
        return std::nullopt;
    core::DecodedText decoded =
        core::ReadTextFile(filename.toStdString(), core::TextEncoding::Ansi, platform::AnsiCodePage().c_str());
    const auto nul = decoded.text.find(u'\0');
    if (nul != std::u16string::npos)
        decoded.text.resize(nul);
    return core::LinedText(std::move(decoded.text));
}

} // namespace

void TFormTextCompare::OpenFile(const QString& filename, int side)
{
    std::optional<core::LinedText> texts[2];
    texts[side] = ReadCompared(filename);
    if (texts[side])
        ShowTexts(texts);
}

void TFormTextCompare::OpenFiles(const QString& filename1, const QString& filename2)
{
    // the two files are independent: the second is read on a thread of its own
    auto second = std::async(std::launch::async, ReadCompared, filename2);
    std::optional<core::LinedText> texts[2];
    texts[0] = ReadCompared(filename1);
    texts[1] = second.get();
    ShowTexts(texts);
}

void TFormTextCompare::ShowTexts(std::optional<core::LinedText> (&texts)[2])
{
    // each text read replaces its side, uncompared
    for (int side = 0; side < 2; ++side) {
        if (!texts[side])
            continue;
        ClearResults();
        FComparison->SetText(side, std::move(*texts[side]));
    }
    FModel->SetCompared(false);
    FormResize();
}

void TFormTextCompare::OpenFile1(const QString& filename)
{
    OpenFile(filename, 0);
}

void TFormTextCompare::OpenFile2(const QString& filename)
{
    OpenFile(filename, 1);
}

void TFormTextCompare::SetBusy(bool busy)
{
    // while the worker compares, nothing here may change its data; the other windows stay
    // usable, so the busy cursor is this window's only
    for (QWidget* w :
         {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2), static_cast<QWidget*>(CheckBoxIgnoreCase),
          static_cast<QWidget*>(CheckBoxIgnoreWhiteSpace), static_cast<QWidget*>(CheckBoxShowLineChanges),
          static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(ResultGrid)})
        w->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TFormTextCompare::CompareNow()
{
    if (FRun) { // the old run ends first; the new one starts from RunFinished
        FRun->cancel = true;
        FRerun = true;
        return;
    }
    if (FComparison->Text(0).Count() == 0 || FComparison->Text(1).Count() == 0)
        return;
    SetBusy(true);
    StatusBar1->clearMessage();
    auto run = std::make_shared<TRun>();
    run->comparison = FComparison;
    // the engine calls this on the worker now and then: how far it has got, and whether to stop
    FComparison->SetProcessMessages([r = run.get()] {
        r->progress.store(static_cast<int>(r->comparison->Progress() * 1000), std::memory_order_relaxed);
        if (r->cancel.load(std::memory_order_relaxed))
            r->comparison->Cancel();
    });
    auto promise = std::make_shared<QPromise<bool>>();
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        RunGuarded([&] { RunFinished(run); });
    });
    watcher->setFuture(promise->future());
    FRun = run;
    FRunStarted = QDateTime::currentMSecsSinceEpoch();
    ProgressBar1->setValue(0);
    ShowProgress();
    FProgressTimer->start();
    ComparisonThreads().start([run, promise, before = BeforeRun] {
        promise->start();
        bool done = false;
        try {
            if (before)
                before();
            done = !run->cancel && run->comparison->Run();
        } catch (...) {
            run->error = std::current_exception();
        }
        run->comparison->SetProcessMessages({});
        promise->addResult(done);
        promise->finish();
    });
}

void TFormTextCompare::RunFinished(const std::shared_ptr<TRun>& run)
{
    // on the window's thread, once the worker has let go of the comparison
    if (run != FRun)
        return;
    const bool done = run->error == nullptr && !run->cancel && run->comparison->Compared();
    FRun.reset();
    FProgressTimer->stop();
    ProgressBar1->hide();
    SetBusy(false);
    if (FClosed) {
        ReleaseData(); // closed while it ran
    } else if (FRerun) {
        FRerun = false;
        Recompare();
        return;
    } else {
        ShowResult(done);
    }
    emit ComparisonFinished();
    if (run->error)
        std::rethrow_exception(run->error);
}

void TFormTextCompare::ShowResult(bool done)
{
    if (!done) {
        // cancelled (or failed): the texts stay side by side and can be compared again
        FModel->SetCompared(false);
        ButtonCancel->setText(QStringLiteral("Compare"));
        ButtonCancel->setVisible(FComparison->Text(0).Count() > 0);
        StatusBar1->showMessage(QStringLiteral("The comparison was cancelled."));
        return;
    }
    ButtonCancel->hide();
    FModel->SetCompared(true);
    const TDiffStats s = FComparison->Stats();
    StatusPanels[0]->setText(QStringLiteral(" Matches: %1").arg(s.matches));
    StatusPanels[1]->setText(QStringLiteral(" Modifies: %1").arg(s.modifies));
    StatusPanels[2]->setText(QStringLiteral(" Adds: %1").arg(s.adds));
    StatusPanels[3]->setText(QStringLiteral(" Deletes: %1").arg(s.deletes));
}

int TFormTextCompare::CurrentRow() const
{
    const auto rows = ResultGrid->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        return rows.first().row();
    const QModelIndex current = ResultGrid->currentIndex();
    return current.isValid() ? current.row() : 0;
}

void TFormTextCompare::SelectRow(int row)
{
    const QModelIndex index = FModel->index(row, 0);
    ResultGrid->selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFormTextCompare::Button1Click()
{
    int r = CurrentRow();
    const auto& list = FComparison->Records();
    if (r == 0 || !FModel->Compared() || list.empty())
        return;
    const auto kind = [&](int i) { return list[static_cast<std::size_t>(i)].Kind; };
    const TChangeKind k = kind(r);
    while (r > 0 && kind(r) == k)
        --r;
    if (kind(r) == ckNone)
        while (r > 0 && kind(r) == ckNone)
            --r;
    const int rowHeight = ResultGrid->verticalHeader()->defaultSectionSize();
    const int visible = std::max(1, ResultGrid->viewport()->height() / rowHeight);
    const int top = ResultGrid->rowAt(0);
    if (r < top) // put r at the bottom of the view
        ResultGrid->verticalScrollBar()->setValue(std::max(0, r - visible + 1));
    SelectRow(r);
}

void TFormTextCompare::Button2Click()
{
    int r = CurrentRow();
    const auto& list = FComparison->Records();
    const int last = FModel->rowCount() - 1;
    if (r == last || !FModel->Compared() || list.empty())
        return;
    const auto kind = [&](int i) { return list[static_cast<std::size_t>(i)].Kind; };
    const TChangeKind k = kind(r);
    while (r < last && kind(r) == k)
        ++r;
    if (kind(r) == ckNone)
        while (r < last && kind(r) == ckNone)
            ++r;
    const int rowHeight = ResultGrid->verticalHeader()->defaultSectionSize();
    const int visible = std::max(1, ResultGrid->viewport()->height() / rowHeight);
    const int top = std::max(0, ResultGrid->rowAt(0));
    if (r > top + visible - 1) // put r at the top of the view when possible
        ResultGrid->verticalScrollBar()->setValue(std::max(0, std::min(r, FModel->rowCount() - visible)));
    SelectRow(r);
}

void TFormTextCompare::Recompare()
{
    // with the options the controls show; a run still going on is cancelled first
    if (FRun) {
        CompareNow();
        return;
    }
    FComparison->SetOptions(ShownOptions());
    ClearResults();
    FModel->SetCompared(false);
    CompareNow();
}

core::CompareOptions TFormTextCompare::ShownOptions() const
{
    // the controls show the comparison's options (SetOptions); a click has changed one of them
    core::CompareOptions options = FComparison->Options();
    options.ignoreCase = CheckBoxIgnoreCase->isChecked();
    options.ignoreWhitespace = CheckBoxIgnoreWhiteSpace->isChecked();
    options.algorithm = ComboBox1->currentIndex() == 1 ? algND : algNP;
    return options;
}

void TFormTextCompare::CheckBoxIgnoreCaseClick()
{
    Recompare();
}

void TFormTextCompare::CheckBoxIgnoreWhiteSpaceClick()
{
    Recompare();
}

void TFormTextCompare::ComboBox1Change()
{
    Recompare();
}

void TFormTextCompare::SetShowLineChanges(bool show)
{
    const QSignalBlocker block(CheckBoxShowLineChanges);
    CheckBoxShowLineChanges->setChecked(show);
    FModel->SetShowLineChanges(show);
}

void TFormTextCompare::CheckBoxShowLineChangesClick()
{
    FModel->SetShowLineChanges(CheckBoxShowLineChanges->isChecked());
    if (ShowLineChangesChanged)
        ShowLineChangesChanged(CheckBoxShowLineChanges->isChecked());
}

void TFormTextCompare::Copy1Click()
{
    const auto rows = ResultGrid->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    const int row = rows.first().row();
    QString text;
    QString scratch;
    for (int col = 0; col < 4; ++col) {
        text += FModel->CellText(row, col, scratch);
        text += u' ';
    }
    while (!text.isEmpty() && text.back().unicode() <= 0x20)
        text.chop(1);
    QApplication::clipboard()->setText(text);
}
