// Makes the README's screenshots: fills the panes with a sample, compares, and saves each window.
// Usage: screenshot_tool OUTPUT_FOLDER [SUFFIX]

#include "core/app/BuildSettings.h"
#include "core/online/UpdateCheck.h"
#include "ui/application.h"
#include "ui/dialogs/about.h"
#include "ui/dialogs/feedback.h"
#include "ui/dialogs/newversion.h"
#include "ui/main/main.h"
#include "ui/result/textcompareform.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTimer>

#include <random>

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
    auto save = [&](QWidget* w, const QString& name) {
        w->grab().save(out + u'/' + name + suffix + QStringLiteral(".png"));
    };
    QTimer::singleShot(30000, [] { QApplication::exit(1); }); // never hang a script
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
        result->ResultGrid->selectRow(2);
        QTimer::singleShot(300, [&, result] {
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
                        QApplication::quit();
                    });
                    form.ButtonCompare->click();
                });
            });
        });
    });
    return QApplication::exec();
}
