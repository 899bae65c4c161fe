#include "SystemInfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

namespace platform {

TOsVersion OsVersion()
{
    TOsVersion v;
    v.ProductName = QSysInfo::prettyProductName().toStdString(); // PRETTY_NAME of os-release
    // "6.1.0-18-amd64": major, minor and patch level
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = numbers.match(QSysInfo::kernelVersion());
    if (m.hasMatch()) {
        v.Major = m.captured(1).toInt();
        v.Minor = m.captured(2).toInt();
        v.Build = m.captured(3).toInt();
    }
    const QString arch = QSysInfo::currentCpuArchitecture();
    v.Is64Bit =
        arch.endsWith(QLatin1String("64")) || arch == QLatin1String("s390x") || arch == QLatin1String("sparcv9");
    return v;
}

std::optional<std::string> ReadMachineId()
{
    for (const char* name : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(name));
        if (file.open(QIODevice::ReadOnly))
            return file.read(4096).trimmed().toStdString();
    }
    return std::nullopt;
}

} // namespace platform
