#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

void ShellOpen(const std::string& url)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

} // namespace platform
