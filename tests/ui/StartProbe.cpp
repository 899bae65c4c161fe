// Starts the program exactly as velquist does, then prints what its panes hold and what the
// comparison counted, and ends. The tests run it in velquist's place (as git's difftool).
// VELQUIST_PROBE_FOLDER names a program folder to use instead of a fresh one.

#include "ui/Startup.h"
#include "ui/application.h"
#include "ui/main/main.h"
#include "ui/result/textcompareform.h"

#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir folder; // settings and hand-over files stay out of the build tree
    const QByteArray shared = qgetenv("VELQUIST_PROBE_FOLDER"); // a program folder several probes share
    TApplication::ExceptionSink = [](const QString& message) {
        std::printf("error box: %s\n", message.toLocal8Bit().constData());
    };
    StartupOptions start;
    start.programFolder = shared.isEmpty() ? folder.path() : QString::fromLocal8Bit(shared);
    start.contactService = false;
    start.started = [](TAppForm& form) {
        if (qEnvironmentVariableIsSet("VELQUIST_PROBE_GEOMETRY")) {
            // where the main window lies on its screen, its frame included, once shown
            QTest::qWait(200);
            const QRect frame = form.frameGeometry(), area = form.screen()->availableGeometry();
            std::printf("frame %d %d %d %d in %d %d %d %d\n", frame.x(), frame.y(), frame.width(), frame.height(),
                        area.x(), area.y(), area.width(), area.height());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            return;
        }
        // the comparison runs on its worker: its result is there once it has ended
        while (form.FormTextCompare() && form.FormTextCompare()->Comparing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        for (const auto* pane : {static_cast<TTextPane*>(MemoLeft), static_cast<TTextPane*>(MemoRight)})
            std::printf("%s (%d lines):\n%s", pane == MemoLeft ? "Text #1" : "Text #2", PaneLineCount(*pane),
                        pane->toPlainText().toLocal8Bit().constData());
        const TFormTextCompare* result = form.FormTextCompare();
        if (result && result->isVisible())
            std::printf("Compared:%s%s%s%s\n", result->StatusPanels[0]->text().toLocal8Bit().constData(),
                        result->StatusPanels[1]->text().toLocal8Bit().constData(),
                        result->StatusPanels[2]->text().toLocal8Bit().constData(),
                        result->StatusPanels[3]->text().toLocal8Bit().constData());
        else
            std::printf("Not compared\n");
        std::fflush(stdout);
        // exit, not quit: quit asks the windows first, and a result window only hides
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    };
    return RunProgram(argc, argv, start);
}
