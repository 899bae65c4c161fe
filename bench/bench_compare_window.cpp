// COMPARE of two 200,000-line panes with 10% of the lines changed and of two 1,000,000-line
// panes with 1% changed, until the result window is shown; scrolling through its grid; the
// panes loading a file and handling a key. Runs on the offscreen platform.

#include "core/app/IniFile.h"
#include "ui/FindBar.h"
#include "ui/application.h"
#include "ui/main/main.h"
#include "ui/pane/PaneFind.h"
#include "ui/result/FollowEdits.h"
#include "ui/result/InlineModel.h"
#include "ui/result/LinePieces.h"
#include "ui/result/LineupTools.h"
#include "ui/result/ResultFind.h"
#include "ui/result/ResultModel.h"
#include "ui/result/ResultView.h"
#include "ui/result/textcompareform.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <random>

namespace {

QString Lines(int count, unsigned seed, int changePerMille, unsigned changeSeed)
{
    std::mt19937 rng(seed), change(changeSeed);
    QString text;
    text.reserve(count * 52);
    for (int i = 0; i < count; ++i) {
        const int len = 40 + static_cast<int>(rng() % 21);
        const bool changed = static_cast<int>(change() % 1000) < changePerMille;
        for (int k = 0; k < len; ++k) {
            const unsigned r = rng();
            text += changed ? QChar(char16_t(u'A' + change() % 26))
                            : (r % 6 == 0 ? QChar(u' ') : QChar(char16_t(u'a' + r % 26)));
        }
        text += u'\n';
    }
    return text;
}

// the main window, its panes holding lines, the second with changePerMille of them changed
TAppForm* Form(int lines = 200000, int changePerMille = 100)
{
    static QTemporaryDir dir;
    static TAppForm* form = [] {
        auto* f = new TAppForm(QApplication::applicationFilePath(), dir.path());
        f->show();
        return f;
    }();
    static std::pair<int, int> filled;
    if (filled != std::pair(lines, changePerMille)) {
        MemoLeft->setPlainText(Lines(lines, 1, 0, 2));
        MemoRight->setPlainText(Lines(lines, 1, changePerMille, 3));
        filled = {lines, changePerMille};
    }
    return form;
}

long ResidentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

// the peak resident memory since the last ResetPeak
long PeakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// COMPARE, then let events through until the result window shows its result
void CompareAndWait(TAppForm* form)
{
    form->ButtonCompare->click();
    QApplication::processEvents();
    while (form->FormTextCompare()->Comparing())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// COMPARE until the result window shows its result, each iteration; the window is then put away
void CompareEachIteration(benchmark::State& state, TAppForm* form)
{
    for (auto _ : state) {
        CompareAndWait(form);
        state.PauseTiming();
        benchmark::DoNotOptimize(form->FormTextCompare()->Comparison().Records().size());
        form->FormTextCompare()->hide();
        state.ResumeTiming();
    }
}

void BM_CompareUntilShown(benchmark::State& state)
{
    TAppForm* form = Form(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const long before = ResidentKiB();
    const qint64 textBytes = static_cast<qint64>(MemoLeft->CharacterCount() + MemoRight->CharacterCount()) * 2;
    CompareEachIteration(state, form);
    // what each kept result window (and whatever the allocator holds on to) costs
    state.counters["window_vs_text"] =
        static_cast<double>(ResidentKiB() - before) * 1024 / static_cast<double>(state.iterations()) / textBytes;
}
BENCHMARK(BM_CompareUntilShown)
    ->ArgNames({"lines", "changed_per_mille"})
    ->Args({200000, 100})
    ->Args({1000000, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// 1,000,000 lines of "x" against 1,000,000 lines of "y": no line in common (range 1: the
// difference algorithm).
void BM_CompareUnrelated(benchmark::State& state)
{
    TAppForm* form = Form();
    MemoLeft->setPlainText(QStringLiteral("x\n").repeated(1000000));
    MemoRight->setPlainText(QStringLiteral("y\n").repeated(1000000));
    (state.range(0) ? form->DifferenceAlgorithm1 : form->SequenceComparisonAlgorithm1)->trigger();
    CompareEachIteration(state, form);
    form->SequenceComparisonAlgorithm1->trigger();
    Form(0, 0); // the next user fills the panes again
}
BENCHMARK(BM_CompareUnrelated)->ArgName("nd")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// 20 times COMPARE of the two 200,000-line panes and close of the result window: the resident
// memory after the first, fifth, tenth and twentieth close. Closing gives the window's data back,
// so it stays flat.
void BM_CompareAndCloseCycles(benchmark::State& state)
{
    TAppForm* form = Form();
    for (auto _ : state) {
        for (int cycle = 1; cycle <= 20; ++cycle) {
            CompareAndWait(form);
            form->FormTextCompare()->close();
            QApplication::processEvents();
            if (cycle == 1 || cycle == 5 || cycle == 10 || cycle == 20)
                state.counters["MiB_after_" + std::to_string(cycle)] = static_cast<double>(ResidentKiB()) / 1024;
        }
    }
}
BENCHMARK(BM_CompareAndCloseCycles)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScrollGridPage(benchmark::State& state)
{
    TAppForm* form = Form();
    CompareAndWait(form);
    TFormTextCompare* w = form->FormTextCompare();
    w->SetShowLineChanges(state.range(0) != 0); // range 1: changed characters marked
    QScrollBar* bar = w->ResultGrid->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = (value + 40) % bar->maximum();
        bar->setValue(value);
        benchmark::DoNotOptimize(w->ResultGrid->viewport()->grab()); // paints the visible rows
    }
}
BENCHMARK(BM_ScrollGridPage)->ArgName("marks")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The result window of two 1,000,000-line texts with 1% of the lines changed, compared once.
TFormTextCompare* MillionRows()
{
    static TFormTextCompare* w = [] {
        TAppForm* form = Form(1000000, 10);
        form->ButtonCompare->click();
        return form->FormTextCompare();
    }();
    return w;
}

// Scrolling a page of 1,000,000 rows and painting it, lines wrapped (the rows coming into view
// laid out) and/or unchanged lines folded. A frame is 16 ms.
void BM_ScrollMillionRows(benchmark::State& state)
{
    TFormTextCompare* w = MillionRows();
    w->SetViewSettings({state.range(0) != 0, state.range(1) != 0, false});
    QApplication::processEvents();
    QScrollBar* bar = w->ResultGrid->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = (value + 7919) % std::max(1, bar->maximum()); // a new page each time, all over the text
        bar->setValue(value);
        benchmark::DoNotOptimize(w->ResultGrid->viewport()->grab()); // paints the visible rows
    }
    state.counters["rows"] = w->Model()->rowCount();
    w->SetViewSettings({});
}
BENCHMARK(BM_ScrollMillionRows)
    ->ArgNames({"wrap", "fold"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// The one-column view of those 1,000,000 rows (1,010,000 with the old and new lines of the
// changes), scrolled a page at a time and painted, unchanged lines folded or not. A frame is
// 16 ms.
void BM_ScrollOneColumnMillionRows(benchmark::State& state)
{
    TFormTextCompare* w = MillionRows();
    while (w->Comparing())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    w->SetViewSettings({false, state.range(0) != 0, false});
    if (!w->Lineup()->CheckBoxOneColumn->isChecked())
        w->Lineup()->CheckBoxOneColumn->click();
    QApplication::processEvents();
    QTableView* view = w->Lineup()->InlineView;
    QScrollBar* bar = view->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = (value + bar->pageStep()) % std::max(1, bar->maximum()); // the next page, round the end
        bar->setValue(value);
        benchmark::DoNotOptimize(view->viewport()->grab()); // paints the visible rows
    }
    state.counters["rows"] = w->Lineup()->InlineModel->rowCount();
    state.counters["page_rows"] = bar->pageStep();
    w->Lineup()->CheckBoxOneColumn->click();
    w->SetViewSettings({});
}
BENCHMARK(BM_ScrollOneColumnMillionRows)->ArgName("fold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The result window of a row holding one 50 MB line, the two sides differing in its middle.
TFormTextCompare* LongLineWindow()
{
    static TFormTextCompare* w = [] {
        TAppForm* form = Form(0, 0);
        const QString half(25 * 1000 * 1000, QChar(u'x'));
        MemoLeft->setPlainText(QStringLiteral("short\n") + half + QStringLiteral("needle") + half +
                               QStringLiteral("\nend"));
        MemoRight->setPlainText(QStringLiteral("short\n") + half + QStringLiteral("NEEDLE") + half +
                                QStringLiteral("\nend"));
        CompareAndWait(form);
        Form(1, 0); // the next user fills the panes again
        return form->FormTextCompare();
    }();
    return w;
}

// That row repainted: at the line's start, scrolled to its middle and to its end, and wrapped
// (scrolled to the middle of the row); scroll 1 moves a page down the wrapped row (or a column
// to the right) before each repaint. Only the part on screen goes to the text engine, so a
// repaint takes well under a frame (16 ms).
void BM_RepaintLongLine(benchmark::State& state)
{
    TFormTextCompare* w = LongLineWindow();
    const int where = static_cast<int>(state.range(0)); // 0 start, 1 middle, 2 end
    const bool wrap = state.range(1) != 0, scroll = state.range(2) != 0;
    w->SetViewSettings({wrap, false, false});
    w->show();
    QApplication::processEvents();
    QScrollBar* bar = wrap ? w->ResultGrid->verticalScrollBar() : w->View()->HorzScrollBar;
    w->ResultGrid->selectRow(1); // the long row, with its focus frame
    const int start = where == 0 ? 0 : where == 1 ? bar->maximum() / 2 : bar->maximum();
    bar->setValue(start);
    QApplication::processEvents();
    int value = start;
    for (auto _ : state) {
        if (scroll) {
            value = value + bar->pageStep() > bar->maximum() ? 0 : value + bar->pageStep();
            bar->setValue(value);
        }
        w->ResultGrid->viewport()->repaint();
    }
    w->SetViewSettings({});
}
BENCHMARK(BM_RepaintLongLine)
    ->ArgNames({"where", "wrap", "scroll"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0}})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond);

// Find in that row: the count of the hits (the line searched a block at a time, in slices of a
// few milliseconds) and F3, which goes to the hit in the middle of the line and shows it,
// unwrapped and wrapped.
void BM_FindInLongLine(benchmark::State& state)
{
    TFormTextCompare* w = LongLineWindow();
    w->SetViewSettings({state.range(0) != 0, false, false});
    w->show();
    TResultView* view = w->View();
    view->OpenFind();
    view->FindBar->Edit->setText(QStringLiteral("needle"));
    double longestSlice = 0;
    for (auto _ : state) {
        view->Find->Restart();
        while (view->Find->Counting()) {
            QElapsedTimer slice;
            slice.start();
            view->Find->CountSlice();
            longestSlice = std::max(longestSlice, static_cast<double>(slice.nsecsElapsed()) / 1e6);
        }
        w->ResultGrid->selectRow(0);
        view->FindNext(false);
        w->ResultGrid->viewport()->repaint();
    }
    state.counters["hits"] = static_cast<double>(view->Find->HitCount());
    state.counters["longest_slice_ms"] = longestSlice; // what typing into the find bar may wait
    view->FindBar->Edit->clear();
    w->SetViewSettings({});
}
BENCHMARK(BM_FindInLongLine)->ArgName("wrap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Measuring the whole width of a 50 MB UTF-8 line (the scroll range, the height of a wrapped
// row), once per line and font: printable ASCII (a chunk of 1,024 units at once), and letters
// of two bytes with a tab every 64 (character by character).
void BM_MeasureLongLine(benchmark::State& state)
{
    std::string line;
    if (state.range(0) == 0) {
        line.assign(50 * 1000 * 1000, 'x');
    } else {
        std::string letters;
        for (int i = 0; i < 31; ++i)
            letters += "\xC3\xA9"; // e with an acute accent
        letters += '\t';
        while (line.size() < 50 * 1000 * 1000)
            line += letters;
    }
    const TLineData data{{}, line, true};
    for (auto _ : state) {
        TLinePieces pieces(QFont(QStringLiteral("monospace")));
        benchmark::DoNotOptimize(pieces.Width(data));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_MeasureLongLine)->ArgName("non_ascii")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Find over 1,000,000 rows: one slice of the count that runs while the window is idle (typing
// never waits for the whole count), and F3 before and after the count is complete, for a text
// with hits everywhere and one found nowhere (F3 looks through every row); the shown rows
// wrapped and folded.
void BM_FindMillionRows(benchmark::State& state)
{
    TFormTextCompare* w = MillionRows();
    w->SetViewSettings({true, true, false});
    const bool absent = state.range(0) != 0;
    const int what = static_cast<int>(state.range(1)); // 0: a count slice, 1: F3 while counting, 2: F3 counted
    TResultView* view = w->View();
    view->OpenFind();
    view->FindBar->Edit->setText(absent ? QStringLiteral("no such text!") : QStringLiteral("qu"));
    if (what == 2)
        while (view->Find->Counting())
            view->Find->CountSlice(1000);
    for (auto _ : state) {
        if (what == 0) {
            if (!view->Find->Counting()) {
                state.PauseTiming();
                view->Find->Restart();
                state.ResumeTiming();
            }
            view->Find->CountSlice();
        } else {
            if (what == 1) {
                state.PauseTiming();
                view->Find->Restart();
                state.ResumeTiming();
            }
            view->FindNext(false);
            benchmark::DoNotOptimize(w->ResultGrid->viewport()->grab());
        }
    }
    state.counters["hits"] = static_cast<double>(view->Find->HitCount());
    view->FindBar->Edit->clear();
    w->SetViewSettings({});
}
BENCHMARK(BM_FindMillionRows)
    ->ArgNames({"absent", "step"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// Loading a 50 MB, 1,000,000-line UTF-8 file into a pane (range 1: the same text in Windows-1252,
// decoded a second time from the bytes read).
void BM_LoadFileIntoPane(benchmark::State& state)
{
    static QTemporaryDir formDir;
    static TAppForm* form = new TAppForm(QApplication::applicationFilePath(), formDir.path());
    // kept between runs, so that a second run measures the load alone (peak memory included)
    const QString name = QDir::temp().filePath(state.range(0) ? QStringLiteral("velquist-bench-ansi.txt")
                                                              : QStringLiteral("velquist-bench-utf8.txt"));
    if (!QFile::exists(name)) {
        QString text = Lines(1000000, 7, 0, 0);
        if (state.range(0))
            text[10] = QChar(0xE9); // one accented letter: not UTF-8 when written in Windows-1252
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write(state.range(0) ? text.toLatin1() : text.toUtf8());
    }
    MemoLeft->clear();
    QApplication::processEvents();
    const double fileKiB = static_cast<double>(QFileInfo(name).size()) / 1024;
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        const long before = ResidentKiB();
        ResetPeak();
        state.ResumeTiming();
        form->PaneFiles().Load(0, name);
        QApplication::processEvents();
        state.PauseTiming();
        // memory the load adds at its peak: into the empty pane, then replacing the same text
        // (the old text stays, in the pane's undo step)
        state.counters[first ? "first_peak_vs_file" : "replacing_peak_vs_file"] =
            static_cast<double>(PeakKiB() - before) / fileKiB;
        first = false;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(name).size());
    form->Sifirla();
}
BENCHMARK(BM_LoadFileIntoPane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// One key typed into a pane, handled and painted: long_line 0 in the middle of 1,000,000 lines,
// 1 in the middle of one 4 MB line; find 1 with the pane's find bar open, its hits on screen
// highlighted (a letter of the lines; in the long line every character is a hit).
void BM_KeystrokeInPane(benchmark::State& state)
{
    static QTemporaryDir formDir;
    static TAppForm* form = [] {
        auto* f = new TAppForm(QApplication::applicationFilePath(), formDir.path());
        f->show();
        return f;
    }();
    if (state.range(0))
        MemoLeft->setPlainText(QString(4 * 1024 * 1024, QChar(u'x')));
    else
        MemoLeft->setPlainText(Lines(1000000, 9, 0, 0));
    if (state.range(1)) {
        form->PaneFind(0)->Open();
        form->PaneFind(0)->Bar()->Edit->setText(state.range(0) ? QStringLiteral("x") : QStringLiteral("e"));
    }
    MemoLeft->setFocus();
    MemoLeft->SetCaretPosition(MemoLeft->CharacterCount() / 2);
    QApplication::processEvents();
    auto type = [] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(MemoLeft, &press);
        MemoLeft->viewport()->repaint();
    };
    // the first key after a load makes room in the text once
    QElapsedTimer first;
    first.start();
    type();
    state.counters["first_key_ms"] = static_cast<double>(first.nsecsElapsed()) / 1e6;
    for (auto _ : state)
        type();
    if (state.range(1))
        form->PaneFind(0)->Bar()->ButtonClose->click();
    form->Sifirla();
}
BENCHMARK(BM_KeystrokeInPane)
    ->ArgNames({"long_line", "find"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

// Follow edits on two 1,000,000-line panes with 1 % changed: a key typed in the middle of Text #2
// while its result window is open, a second key once the comparison that follows has started
// (so that it is cancelled for the newer text), and the time from that last key until the window
// shows the new result (the 300 ms wait after the last change included). key_ms: the longest a
// key took, handled and painted (first_key_ms: the first after the load, apart); take_ms: the
// longest the window thread spent taking the pane's text for a comparison.
void BM_FollowEdits(benchmark::State& state)
{
    TAppForm* form = Form(1000000, 10);
    CompareAndWait(form);
    TFormTextCompare* w = form->FormTextCompare();
    MemoRight->setFocus();
    auto type = [] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(MemoRight, &press);
        MemoRight->viewport()->repaint();
    };
    double keyMs = 0, takeMs = 0, firstKeyMs = 0;
    {
        // the first key after a load makes room in the text once (BM_KeystrokeInPane's first_key_ms)
        MemoRight->SetCaretPosition(MemoRight->CharacterCount() / 2);
        QElapsedTimer first;
        first.start();
        type();
        firstKeyMs = static_cast<double>(first.nsecsElapsed()) / 1e6;
        while (w->Follow()->Pending() || w->Comparing())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    for (auto _ : state) {
        MemoRight->SetCaretPosition(MemoRight->CharacterCount() / 2);
        QElapsedTimer key;
        key.start();
        type();
        keyMs = std::max(keyMs, static_cast<double>(key.nsecsElapsed()) / 1e6);
        while (!w->Comparing())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        key.restart();
        type(); // while the comparison runs
        keyMs = std::max(keyMs, static_cast<double>(key.nsecsElapsed()) / 1e6);
        QElapsedTimer last;
        last.start();
        while (w->Follow()->Pending() || w->Comparing())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.SetIterationTime(static_cast<double>(last.nsecsElapsed()) / 1e9);
        takeMs = std::max(takeMs, static_cast<double>(TFollowEdits::LastCopyNs) / 1e6);
        if (!w->Model()->Compared())
            state.SkipWithError("the window did not follow");
    }
    state.counters["first_key_ms"] = firstKeyMs;
    state.counters["key_ms"] = keyMs;
    state.counters["take_ms"] = takeMs;
    w->close();
}
BENCHMARK(BM_FollowEdits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Start-up reading a settings file of 50,000 and 100,000 keys.
void BM_OpenSettingsFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("settings.ini"));
    QByteArray text = "[Settings]\r\n";
    for (int i = 0; i < state.range(0); ++i)
        text += "Key" + QByteArray::number(i) + "=ON\r\n";
    QFile f(name);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    for (auto _ : state) {
        core::IniFile ini(name);
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("IgnoreCase")));
    }
}
BENCHMARK(BM_OpenSettingsFile)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
