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

#include <QIcon>

#include <cstdio>
#include <exception>

int RunProgram(int argc, char** argv, const StartupOptions& start)
{
    // before the application object, so that --help needs no display
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << platform::FileNameFromBytes(argv[i]); // a file name's bytes kept as they are
    const core::CommandLine commandLine = core::ParseCommandLine(arguments);
    if (commandLine.action != core::CommandLine::Action::Start)
        return core::PrintCommandLineAnswer(commandLine, stdout, stderr);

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
