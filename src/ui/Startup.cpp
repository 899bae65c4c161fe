#include "Startup.h"

#include "core/app/BuildSettings.h"
#include "core/app/CommandLine.h"
#include "core/online/UpdateCheck.h"
#include "platform/FileName.h"
#include "platform/Locale.h"
#include "platform/ProgramFile.h"
#include "textdiff/HashUnit.h"
#include "ui/application.h"
#include "ui/main/main.h"
#include "ui/result/textcompareform.h"

#include <QAbstractEventDispatcher>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

// whether a window can be shown to somebody: X11 or Wayland can be reached, or another platform
// is chosen by name (not the invisible ones, where a box would wait for ever)
bool HasDisplay()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.startsWith(u"offscreen") || platform.startsWith(u"minimal"))
        return false;
    if (!platform.isEmpty() && !platform.startsWith(u"xcb") && !platform.startsWith(u"wayland"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// For timing the program from its start to a shown result (bench/window-vs-diff.sh): with
// VELQUIST_QUIT_WHEN_SHOWN set, the program ends once the result window of the files given has
// its comparison and the event loop has nothing left to do (the result painted); status 1 when
// there is no result to wait for.
void QuitWhenShown(TAppForm& form)
{
    TFormTextCompare* result = form.FormTextCompare();
    if (!result) {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
        return;
    }
    QObject::connect(result, &TFormTextCompare::ComparisonFinished, qApp, [] {
        QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, qApp, [] { QCoreApplication::exit(0); });
    });
}

} // namespace

int RunProgram(int argc, char** argv, const StartupOptions& start)
{
    // before the application object, so that --help needs no display
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << platform::FileNameFromBytes(argv[i]); // a file name's bytes kept as they are
    const core::CommandLine commandLine = core::ParseCommandLine(arguments);
    if (commandLine.action != core::CommandLine::Action::Start) {
        const int status = core::PrintCommandLineAnswer(commandLine, stdout, stderr);
        // started from a file manager nobody sees the terminal: a wrong command line goes into a
        // box too, when there is a screen to show it on
        if (commandLine.action == core::CommandLine::Action::Error && (TApplication::ExceptionSink || HasDisplay())) {
            TApplication app(argc, argv);
            QApplication::setApplicationName(QStringLiteral("Velquist"));
            TApplication::ShowException(commandLine.output.trimmed());
        }
        return status;
    }

    // the files given are read while the application and the windows are made
    LoadedPaneTextReads reads(commandLine.files);
    platform::CreateInstanceMarker("QUILLON_Vel_Quist");
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velquist"));
    QApplication::setDesktopFileName(QStringLiteral("velquist"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velquist.svg")));
    textdiff::SetCasingLanguage(platform::UserLocaleName());
    if (start.contactService)
        core::CheckServiceUrl = QString::fromUtf8(core::ServiceHost) + QStringLiteral("/php/check2.php");
    try {
        // an installed program keeps its settings in the user's folder; a portable copy beside itself
        const QString ownFolder = QApplication::applicationDirPath();
        const QString settingsFolder =
            platform::IsPortableProgramFolder(ownFolder.toStdString()) ? ownFolder : QString();
        TAppForm form(QApplication::applicationFilePath(),
                      start.programFolder.isEmpty() ? settingsFolder : start.programFolder);
        form.show();
        form.OpenFiles(commandLine.files, reads);
        if (qEnvironmentVariableIsSet("VELQUIST_QUIT_WHEN_SHOWN"))
            QuitWhenShown(form);
        if (start.started)
            start.started(form);
        return QApplication::exec(); // the main window stops a check still waiting when it goes
    } catch (const std::exception& e) {
        // without its identity the main window cannot be made
        TApplication::ShowException(QString::fromUtf8(e.what()));
        return 1;
    }
}
