#include "Startup.h"

#include "core/app/BuildSettings.h"
#include "core/app/CommandLine.h"
#include "core/online/UpdateCheck.h"
#include "platform/Locale.h"
#include "platform/ProgramFile.h"
#include "textdiff/HashUnit.h"
#include "ui/application.h"
#include "ui/main/main.h"

#include <QIcon>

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

} // namespace

int RunProgram(int argc, char** argv, const StartupOptions& start)
{
    // before the application object, so that --help needs no display
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const core::CommandLine commandLine = core::ParseCommandLine(arguments);
    switch (commandLine.action) {
    case core::CommandLine::Action::Help:
    case core::CommandLine::Action::Version:
        std::fputs(commandLine.output.toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    case core::CommandLine::Action::Error: {
        std::fputs(commandLine.output.toLocal8Bit().constData(), stderr);
        // started from a file manager nobody sees the terminal: the error goes into a box too,
        // when there is a screen to show it on
        if (TApplication::ExceptionSink || HasDisplay()) {
            TApplication app(argc, argv);
            QApplication::setApplicationName(QStringLiteral("Velquist"));
            TApplication::ShowException(commandLine.output.trimmed());
        }
        return 2;
    }
    case core::CommandLine::Action::Start:
        break;
    }

    platform::CreateInstanceMarker("QUILLON_Vel_Quist");
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velquist"));
    QApplication::setDesktopFileName(QStringLiteral("velquist"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velquist.svg")));
    textdiff::SetCasingLanguage(platform::UserLocaleName());
    if (start.contactService)
        core::CheckServiceUrl = QString::fromUtf8(core::ServiceHost) + QStringLiteral("/php/check2.php");
    try {
        TAppForm form(QApplication::applicationFilePath(),
                      start.programFolder.isEmpty() ? QApplication::applicationDirPath() : start.programFolder);
        form.show();
        form.OpenFiles(commandLine.files);
        if (start.started)
            start.started(form);
        return QApplication::exec(); // the main window stops a check still waiting when it goes
    } catch (const std::exception& e) {
        // without its identity the main window cannot be made
        TApplication::ShowException(QString::fromUtf8(e.what()));
        return 1;
    }
}
