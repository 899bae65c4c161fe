// Velquist: compares two texts line by line.

#include "core/BuildSettings.h"
#include "core/UpdateCheck.h"
#include "ui/application.h"
#include "ui/main/main.h"
#include "platform/Locale.h"
#include "platform/ProgramFile.h"
#include "textdiff/HashUnit.h"

#include <QIcon>

#include <exception>

int main(int argc, char** argv)
{
    platform::CreateInstanceMarker("QUILLON_Vel_Quist");
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velquist"));
    QApplication::setDesktopFileName(QStringLiteral("velquist"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velquist.svg")));
    textdiff::SetCasingLanguage(platform::UserLocaleName());
    core::CheckServiceUrl = QString::fromUtf8(core::ServiceHost) + QStringLiteral("/php/check2.php");
    try {
        TAppForm form(QApplication::applicationFilePath(), QApplication::applicationDirPath());
        form.show();
        const int code = QApplication::exec();
        core::StopUpdateCheck(); // a check still waiting for the service gives up
        return code;
    } catch (const std::exception& e) {
        // without its identity the main window cannot be made
        TApplication::ShowException(QString::fromUtf8(e.what()));
        return 1;
    }
}
