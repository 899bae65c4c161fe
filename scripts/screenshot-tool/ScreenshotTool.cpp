// Makes the README's screenshots: fills the panes with a sample, compares, and saves each window.
// Usage: screenshot_tool OUTPUT_FOLDER [SUFFIX]

#include "core/app/BuildSettings.h"
#include "core/online/UpdateCheck.h"
#include "ui/FindBar.h"
#include "ui/application.h"
#include "ui/dialogs/FilterDialog.h"
#include "ui/dialogs/about.h"
#include "ui/dialogs/feedback.h"
#include "ui/dialogs/newversion.h"
#include "ui/main/main.h"
#include "ui/result/FollowEdits.h"
#include "ui/result/LineEditor.h"
#include "ui/result/LineupTools.h"
#include "ui/result/ResultFind.h"
#include "ui/result/ResultModel.h"
#include "ui/result/ResultPrint.h"
#include "ui/result/ResultView.h"
#include "ui/result/textcompareform.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <random>

namespace {

// A longer pair of texts for reading a comparison: a few hundred lines with changes here and
// there, one of them a word in a long line.
std::pair<QString, QString> ReadingSample()
{
    QString left, right;
    for (int i = 0; i < 400; ++i) {
        const QString line = QStringLiteral("    total += price[%1] * quantity[%1]; // item %1\n").arg(i);
        left += line;
        if (i == 40)
            right += QStringLiteral("    total += price[40] * quantity[40] * discount; // item 40\n");
        else if (i == 120)
            right += line + QStringLiteral("    audit(total, %1);\n").arg(i);
        else if (i == 200 || i == 201)
            continue;
        else if (i == 300)
            right += QStringLiteral("    total += price[300] * quantity[300]; // item 300, the quick red fox jumps\n");
        else
            right += line;
        if (i == 300)
            left.replace(line,
                         QStringLiteral("    total += price[300] * quantity[300]; // item 300, the quick brown fox "
                                        "jumps\n"));
    }
    return {left, right};
}

QPalette DarkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(45, 45, 48));
    palette.setColor(QPalette::WindowText, QColor(225, 225, 225));
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
    palette.setColor(QPalette::Text, QColor(225, 225, 225));
    palette.setColor(QPalette::Button, QColor(55, 55, 58));
    palette.setColor(QPalette::ButtonText, QColor(225, 225, 225));
    palette.setColor(QPalette::Highlight, QColor(38, 79, 120));
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    palette.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    return palette;
}

// lets events through until a result window's comparison has ended
void WaitForComparison(const TFormTextCompare* w)
{
    while (w->Comparing())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The result window folded, with a search, and on a dark palette.
void SaveReadingShots(TAppForm& form, const std::function<void(QWidget*, const QString&)>& save)
{
    const auto [left, right] = ReadingSample();
    MemoLeft->setPlainText(left);
    MemoRight->setPlainText(right);
    form.ButtonCompare->click();
    TFormTextCompare* w = form.FormTextCompare();
    WaitForComparison(w);
    w->resize(900, 520);
    w->SetViewSettings({false, true, true}); // folded, changes by word
    QApplication::processEvents();
    w->Button2->click();
    QApplication::processEvents();
    save(w, QStringLiteral("result-window-folding"));

    w->SetViewSettings({false, false, true});
    w->View()->OpenFind();
    w->View()->FindBar->Edit->setText(QStringLiteral("total"));
    while (w->View()->Find->Counting())
        w->View()->Find->CountSlice(1000);
    w->ResultGrid->selectRow(116);
    w->View()->FindNext();
    QApplication::processEvents();
    save(w, QStringLiteral("result-window-find"));
    w->View()->FindBar->ButtonClose->click();
    w->hide();

    TFormTextCompare* dark = nullptr;
    form.ButtonCompare->click();
    dark = form.FormTextCompare();
    WaitForComparison(dark);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(45, 45, 48));
    palette.setColor(QPalette::WindowText, QColor(225, 225, 225));
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
    palette.setColor(QPalette::Text, QColor(225, 225, 225));
    palette.setColor(QPalette::Button, QColor(55, 55, 58));
    palette.setColor(QPalette::ButtonText, QColor(225, 225, 225));
    palette.setColor(QPalette::Highlight, QColor(38, 79, 120));
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    palette.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    dark->setPalette(palette);
    dark->resize(900, 520);
    dark->SetViewSettings({false, false, true});
    QApplication::processEvents();
    dark->Button2->click();
    dark->Button2->click();
    dark->Button2->click();
    QApplication::processEvents();
    save(dark, QStringLiteral("result-window-dark"));
    dark->hide();
}

// The options: two logs whose times, ids and blank lines differ, compared with blank lines and a
// line filter ignored and a substitution for the times, light and dark; the filter dialog.
void SaveOptionShots(TAppForm& form, const std::function<void(QWidget*, const QString&)>& save)
{
    QString left, right;
    for (int i = 0; i < 40; ++i) {
        const QString step = QStringLiteral("step %1: %2 items").arg(i).arg(i * 7 % 50);
        left += QStringLiteral("12:00:%1 %2\n").arg(i, 2, 10, QLatin1Char('0')).arg(step);
        right += QStringLiteral("13:%1:05 %2\n")
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(i == 9 ? step + QStringLiteral(" (retried)") : step);
        if (i == 3 || i == 14)
            left += QStringLiteral("\n");
        if (i == 6)
            right += QStringLiteral("\n\n");
        if (i == 11) {
            left += QStringLiteral("# build 1.4.2\n");
            right += QStringLiteral("# build 1.5.0\n");
        }
    }
    MemoLeft->setPlainText(left);
    MemoRight->setPlainText(right);
    for (const bool dark : {false, true}) {
        form.ButtonCompare->click();
        TFormTextCompare* w = form.FormTextCompare();
        WaitForComparison(w);
        if (dark)
            w->setPalette(DarkPalette());
        core::CompareOptions options = w->Comparison().Options();
        options.ignoreBlankLines = true;
        options.ignoreTrailingSpace = true;
        options.lineFilters = {{"^# build", true}};
        options.substitutions = {{"^\\d\\d:\\d\\d:\\d\\d", "TIME", true}};
        w->SetOptions(options);
        w->CompareNow();
        WaitForComparison(w);
        w->resize(980, 520);
        QApplication::processEvents();
        save(w, dark ? QStringLiteral("result-window-options-dark") : QStringLiteral("result-window-options"));
        w->hide();
    }
    for (const bool dark : {false, true}) {
        TFilterDialog dialog({{"^# build", true}, {"^DEBUG ", false}},
                             {{"\\d\\d:\\d\\d:\\d\\d", "TIME", true}, {"v(\\d+)\\.\\d+", "v\\1", true}}, &form);
        if (dark)
            dialog.setPalette(DarkPalette());
        dialog.EditTest->setText(QStringLiteral("12:00:07 step 7: 49 items, v2.3"));
        if (dark) { // a broken pattern, named with where it fails
            dialog.ButtonAddLineFilter->click();
            dialog.LineFilterTable->item(2, 1)->setText(QStringLiteral("(retried"));
        }
        dialog.show();
        QApplication::processEvents();
        save(&dialog, dark ? QStringLiteral("filter-dialog-dark") : QStringLiteral("filter-dialog"));
        dialog.hide();
    }
}

// Working in a comparison: the result window following an edit in its pane (both windows, from
// the screen), a line edited in place, and a page of the comparison printed to PDF.
void SaveWorkingShots(TAppForm& form, const QString& out, const QString& suffix)
{
    // side by side on the screen (of its logical size, at any scale)
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int width = std::min(screen.width(), 1600) / 2 - 20, height = std::min(screen.height(), 1000) * 3 / 5;
    form.setGeometry(screen.left() + 10, screen.top() + 10, width, height);
    form.ButtonCompare->click();
    TFormTextCompare* w = form.FormTextCompare();
    WaitForComparison(w);
    w->setGeometry(screen.left() + width + 25, screen.top() + 10, width, height);
    QApplication::processEvents();
    // "salt" becomes "sea salt" and a line is added, typed in Text #2
    form.activateWindow();
    MemoRight->setFocus();
    MemoRight->SetCaretPosition(MemoRight->Text().LineStart(13));
    auto type = [](const QString& text) {
        for (const QChar c : text) {
            const int key = c == u'\n' ? int(Qt::Key_Return) : int(c.toUpper().unicode());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c == u'\n' ? QStringLiteral("\r") : QString(c));
            QApplication::sendEvent(MemoRight, &press);
        }
    };
    type(QStringLiteral("sea "));
    MemoRight->SetCaretPosition(MemoRight->CharacterCount());
    type(QStringLiteral("honey"));
    // the window follows a moment later
    QElapsedTimer waited;
    waited.start();
    while ((w->Follow()->Pending() || w->Comparing()) && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    while (waited.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const QRect both = form.frameGeometry().united(w->frameGeometry()).adjusted(-6, -6, 6, 6);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, both.x(), both.y(), both.width(), both.height())
        .save(out + QStringLiteral("/following-edits") + suffix + QStringLiteral(".png"));

    // an edit in place: the modified row of "eggs"
    w->activateWindow();
    w->ResultGrid->setFocus();
    w->View()->SelectRow(3);
    w->LineEditor()->Open(3, 0);
    w->LineEditor()->Editor->setText(QStringLiteral("eggs (12"));
    QApplication::processEvents();
    w->grab().save(out + QStringLiteral("/result-window-edit-in-place") + suffix + QStringLiteral(".png"));
    w->LineEditor()->Cancel();
    if (suffix.isEmpty())
        w->Print()->SavePdf(out + QStringLiteral("/comparison-print.pdf"), false);
    w->hide();

    // identical texts say so
    MemoLeft->setPlainText(MemoRight->toPlainText());
    form.ButtonCompare->click();
    TFormTextCompare* same = form.FormTextCompare();
    WaitForComparison(same);
    same->resize(780, 420);
    QApplication::processEvents();
    same->grab().save(out + QStringLiteral("/result-window-identical") + suffix + QStringLiteral(".png"));
}

// A function moved down and a list of names in another order: moved blocks on a light and a
// dark palette, and the lists in any order.
void SaveLineupShots(TAppForm& form, const std::function<void(QWidget*, const QString&)>& save,
                     const QPalette& darkPalette)
{
    const QString area = QStringLiteral("double Area(const Shape& s)\n{\n    // width times height\n"
                                        "    return s.width * s.height;\n}\n\n");
    const QString main = QStringLiteral("int main(int argc, char** argv)\n{\n    const Shape s = Parse(argc, argv);\n"
                                        "    std::printf(\"%g\\n\", Area(s));\n    return 0;\n}\n\n");
    const QString tail = QStringLiteral("// end of shapes.cpp\n");
    MemoLeft->setPlainText(area + main + tail);
    MemoRight->setPlainText(main + area + QStringLiteral("// the end of shapes.cpp\n"));
    for (int pass = 0; pass < 2; ++pass) {
        form.ButtonCompare->click();
        TFormTextCompare* w = form.FormTextCompare();
        WaitForComparison(w);
        if (pass == 1)
            w->setPalette(darkPalette);
        w->resize(900, 420);
        w->SetViewSettings({false, false, false, true});
        QApplication::processEvents();
        w->ResultGrid->selectRow(0);
        QApplication::processEvents();
        save(w, pass == 0 ? QStringLiteral("result-window-moves") : QStringLiteral("result-window-moves-dark"));
        w->hide();
    }
    // the one column: the same move under the file's head, folded, with a find hit
    const QString head = QStringLiteral("// shapes.cpp: a shape read from the command line, and its size\n"
                                        "#include <cstdio>\n#include <cstdlib>\n#include <string>\n\n"
                                        "#include \"parse.h\"\n#include \"shape.h\"\n\nnamespace {\n"
                                        "constexpr double Scale = 1.0;\n} // namespace\n\n");
    MemoLeft->setPlainText(head + area + main + tail);
    MemoRight->setPlainText(head + main + area + QStringLiteral("// the end of shapes.cpp\n"));
    for (int pass = 0; pass < 2; ++pass) {
        form.ButtonCompare->click();
        TFormTextCompare* w = form.FormTextCompare();
        WaitForComparison(w);
        if (pass == 1)
            w->setPalette(darkPalette);
        w->SetViewSettings({false, true, false, true});
        w->Lineup()->CheckBoxOneColumn->setChecked(true);
        w->resize(700, 560); // narrow, and tall enough for the last block
        w->View()->OpenFind();
        w->View()->FindBar->Edit->setText(QStringLiteral("Area"));
        while (w->View()->ActiveFind()->Counting())
            w->View()->ActiveFind()->CountSlice();
        w->Lineup()->InlineView->clearSelection();
        w->View()->FindNext(false);
        QApplication::processEvents();
        save(w,
             pass == 0 ? QStringLiteral("result-window-one-column") : QStringLiteral("result-window-one-column-dark"));
        w->View()->FindBar->ButtonClose->click();
        w->Lineup()->CheckBoxOneColumn->setChecked(false);
        w->SetViewSettings({false, false, false, true});
        w->hide();
    }
    MemoLeft->setPlainText(QStringLiteral("Ada Lovelace\nAlan Turing\nGrace Hopper\nEdsger Dijkstra\n"
                                          "Alan Turing\nBarbara Liskov\nDonald Knuth\n"));
    MemoRight->setPlainText(QStringLiteral("Donald Knuth\nGrace Hopper\nKen Thompson\nAda Lovelace\n"
                                           "Alan Turing\nBarbara Liskov\nDennis Ritchie\n"));
    for (int pass = 0; pass < 2; ++pass) {
        form.ButtonCompare->click();
        TFormTextCompare* w = form.FormTextCompare();
        WaitForComparison(w);
        if (pass == 1)
            w->setPalette(darkPalette);
        w->resize(900, 420);
        w->Lineup()->CheckBoxLists->setChecked(true);
        QApplication::processEvents();
        save(w, pass == 0 ? QStringLiteral("result-window-lists") : QStringLiteral("result-window-lists-dark"));
        w->hide();
    }
}

// A pane edited after its file was loaded (marked unsaved), and a file changed on disk by
// another program (the bar with Reload and Keep).
void SaveFileShots(TAppForm& form, const std::function<void(QWidget*, const QString&)>& save, const QTemporaryDir& dir)
{
    auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return f.fileName();
    };
    const QString first = write(QStringLiteral("list.txt"), "# Shopping list\nbread\nmilk\neggs (6)\ncheese\n");
    const QString second = write(QStringLiteral("list-new.txt"), "# Shopping list\nbread\noat milk\neggs (12)\n");
    form.PaneFiles().Load(0, first);
    form.PaneFiles().Load(1, second);
    MemoLeft->SetCaretPosition(MemoLeft->CharacterCount());
    MemoLeft->insertPlainText(QStringLiteral("apples\n"));
    write(QStringLiteral("list-new.txt"), "# Shopping list\nbread\noat milk\neggs (12)\ncheese\npears\n");
    for (int waited = 0; !form.PaneFiles().DiskChangeShown(1) && waited < 5000; waited += 10)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    save(&form, QStringLiteral("main-window-changed-on-disk"));
    // the edit is thrown away at the end, without the question
    TAppForm::AskUnsavedPanes = [](QWidget*, const QStringList&) { return TAppForm::UnsavedAnswer::Discard; };
}

} // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velquist.svg")));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir dir;
    core::CheckSetup.OpenStore = [&dir] { // the update check (which finds no service) keeps its store here
        return std::make_unique<QSettings>(dir.filePath(QStringLiteral("check.ini")), QSettings::IniFormat);
    };
    TAppForm form(QApplication::applicationFilePath(), dir.path());
    form.show();
    MemoLeft->setPlainText(
        QStringLiteral("# Shopping list\nbread\nmilk\neggs "
                       "(6)\nbutter\ncheese\napples\nbananas\ncoffee\ntea\nrice\npasta\nolive oil\n"));
    MemoRight->setPlainText(
        QStringLiteral("# Shopping list\nbread\noat milk\neggs (12)\ncheese\napples\npears\nbananas\n"
                       "coffee\ntea\nbrown rice\npasta\nolive oil\nsalt\n"));
    std::function<void(QWidget*, const QString&)> save = [&](QWidget* w, const QString& name) {
        w->grab().save(out + u'/' + name + suffix + QStringLiteral(".png"));
    };
    QTimer::singleShot(30000, [] { QApplication::exit(1); }); // never hang a script
    if (argc > 3 && QString::fromLocal8Bit(argv[3]) == QStringLiteral("working")) {
        // only the shots of working in a comparison
        QTimer::singleShot(300, [&] {
            SaveWorkingShots(form, out, suffix);
            QApplication::quit();
        });
        return QApplication::exec();
    }
    QTimer::singleShot(300, [&] {
        save(&form, QStringLiteral("main-window"));
        MemoRight->setFocus(); // a selection over two lines, the caret at its end
        MemoRight->SetSelection(19, 35);
        save(&form, QStringLiteral("main-window-editing"));
        MemoRight->SetCaretPosition(0);
        // an input method composing on the last line of Text #1: pinyin, its first syllable being
        // converted, its cursor after the second
        form.activateWindow(); // the composition's cursor is drawn in the focused pane
        MemoLeft->setFocus();
        QApplication::processEvents();
        MemoLeft->SetCaretPosition(MemoLeft->CharacterCount());
        QTextCharFormat converting;
        converting.setBackground(MemoLeft->palette().highlight());
        converting.setForeground(MemoLeft->palette().highlightedText());
        QInputMethodEvent composing(QStringLiteral("dou'jiang"), {{QInputMethodEvent::TextFormat, 0, 3, converting},
                                                                  {QInputMethodEvent::Cursor, 9, 1, QVariant()}});
        QApplication::sendEvent(MemoLeft, &composing);
        save(&form, QStringLiteral("main-window-composing"));
        QInputMethodEvent done;
        QApplication::sendEvent(MemoLeft, &done);
        form.ButtonCompare->click();
        TFormTextCompare* result = form.FormTextCompare();
        QTimer::singleShot(300, [&, result] {
            WaitForComparison(result);
            result->ResultGrid->selectRow(2); // after the comparison, which selects row 1
            save(result, QStringLiteral("result-window"));
            result->hide();
            auto* notice =
                new TNewVer(ProductName, QStringLiteral("1.4"), QString(), QString::fromUtf8(core::ServiceHost), &form);
            auto* feedback =
                new TFeedbackForm(ProductName, AppTitle, AppVersion, QString::fromUtf8(core::ServiceHost), &form);
            feedback->Panel4->SetSelected(true);
            feedback->Memo1->setPlainText(QStringLiteral("Comparing two shopping lists was quick and clear.\n"
                                                         "A word-level view of modified lines would be nice."));
            feedback->Edit1->setText(QStringLiteral("me@example.org"));
            feedback->show();
            QTimer::singleShot(500, [&, notice, feedback] {
                save(notice, QStringLiteral("update-notice"));
                save(feedback, QStringLiteral("feedback-window"));
                notice->hide();
                feedback->close();
                auto* about = new TAboutBox(ProductName, AppVersion, QString::fromUtf8(core::ServiceHost), &form);
                about->show();
                QTimer::singleShot(2500, [&, about] { // the rain takes a while to fill the window
                    save(about, QStringLiteral("about-window"));
                    about->close();
                    SaveReadingShots(form, save);
                    SaveOptionShots(form, save);
                    SaveLineupShots(form, save, DarkPalette());
                    // a long comparison: progress and Cancel, caught while it runs
                    QString left, right;
                    std::mt19937 random(7);
                    for (int i = 0; i < 60000; ++i) {
                        left += random() % 2 ? QStringLiteral("alpha\n") : QStringLiteral("beta\n");
                        right += random() % 2 ? QStringLiteral("alpha\n") : QStringLiteral("beta\n");
                    }
                    MemoLeft->setPlainText(left);
                    MemoRight->setPlainText(right);
                    TFormTextCompare::ProgressDelayMs = 0;
                    QTimer::singleShot(400, [&] {
                        TFormTextCompare* running = form.FormTextCompare();
                        save(running, QStringLiteral("result-window-progress"));
                        running->CancelComparison();
                        SaveFileShots(form, save, dir);
                        // exit, not quit: after the last shots quit did not always end the
                        // loop (the tool then ran into its 30 s guard and failed); exit ends it
                        // whatever windows are still open
                        QApplication::exit(0);
                    });
                    form.ButtonCompare->click();
                });
            });
        });
    });
    return QApplication::exec();
}
