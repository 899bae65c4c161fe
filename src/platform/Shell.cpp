#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

void ShellOpen(const std::string& url)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void OpenInTextEditor(const std::string& fileName)
{
    // a file address names the file exactly; the desktop picks the program for its type
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(fileName)));
}

} // namespace platform
