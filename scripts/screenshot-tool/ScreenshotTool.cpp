// Makes the README's screenshots: fills the panes with a sample, compares, and saves each window.
// Usage: screenshot_tool OUTPUT_FOLDER [SUFFIX]

#include "ui/application.h"
#include "ui/main/main.h"
#include "ui/result/textcompareform.h"

#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTableView>
#include <QTimer>

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir dir;
    TAppForm form(QApplication::applicationFilePath(), dir.path());
    form.show();
    MemoLeft->setPlainText(QStringLiteral(
        "# Shopping list\nbread\nmilk\neggs\nbutter\ncheese\napples\nbananas\ncoffee\ntea\nrice\npasta\nolive oil\n"));
    MemoRight->setPlainText(QStringLiteral("# Shopping list\nbread\noat milk\neggs\ncheese\napples\npears\nbananas\n"
                                           "coffee\ntea\nbrown rice\npasta\nolive oil\nsalt\n"));
    auto save = [&](QWidget* w, const QString& name) {
        w->grab().save(out + u'/' + name + suffix + QStringLiteral(".png"));
    };
    QTimer::singleShot(30000, [] { QApplication::exit(1); }); // never hang a script
    QTimer::singleShot(300, [&] {
        save(&form, QStringLiteral("main-window"));
        form.ButtonCompare->click();
        TFormTextCompare* result = form.FormTextCompare();
        result->ResultGrid->selectRow(2);
        QTimer::singleShot(300, [&, result] {
            save(result, QStringLiteral("result-window"));
            QApplication::quit();
        });
    });
    return QApplication::exec();
}
