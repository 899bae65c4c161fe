#include "core/online/ClientIdentity.h"

#include "platform/Locale.h"

#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QUuid>

namespace core {

namespace {
// This program's application id: every program derives a different identity from one machine.
constexpr QUuid ApplicationId{0x930ab66d, 0x1876, 0x424e, 0x8a, 0xf9, 0xf0, 0xd7, 0x6a, 0x97, 0xca, 0x7d};
} // namespace

QString FormatOsDescription(const platform::TOsVersion& os)
{
    QString text = QString::fromStdString(os.ProductName);
    if (os.ServicePackMajor != 0)
        text += QStringLiteral(" Service Pack %1").arg(os.ServicePackMajor);
    return text + QStringLiteral(" (Version %1.%2, Build %3, %4)")
                      .arg(os.Major)
                      .arg(os.Minor)
                      .arg(os.Build)
                      .arg(os.Is64Bit ? QStringLiteral("64-bit Edition") : QStringLiteral("32-bit Edition"));
}

QString OsDescription()
{
    return FormatOsDescription(platform::OsVersion());
}

QString LocaleTag(const QString& posixName)
{
    QString name = posixName;
    name = name.left(name.indexOf(u'@')); // modifier
    name = name.left(name.indexOf(u'.')); // code set
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return QStringLiteral("en-US"); // no locale set: the platform's default
    const QLocale locale(name);
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QStringLiteral("xx");
    const QString known = locale.name(); // "de_DE"
    // a region the language is not known in is not a known locale
    if (name.contains(u'_') && known != name)
        return QStringLiteral("xx");
    return QString(known).replace(u'_', u'-');
}

QString UserLocaleName()
{
    try {
        return LocaleTag(QString::fromStdString(platform::UserLocaleName()));
    } catch (...) {
        return QStringLiteral("xx");
    }
}

QString AppSpecificMachineGuid(const QString& machineId)
{
    const QByteArray hex = machineId.toLatin1();
    bool hexOnly = machineId.size() == 32;
    for (const char c : hex)
        hexOnly = hexOnly && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    if (!hexOnly)
        throw MachineIdError("The machine id is not 32 hexadecimal digits.");
    QByteArray id = QMessageAuthenticationCode::hash(ApplicationId.toRfc4122(), QByteArray::fromHex(hex),
                                                     QCryptographicHash::Sha256)
                        .left(16);
    id[6] = static_cast<char>((id[6] & 0x0F) | 0x40); // version 4
    id[8] = static_cast<char>((id[8] & 0x3F) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(id).toString(QUuid::WithoutBraces);
}

QString ReadMachineGuid()
{
    const auto id = platform::ReadMachineId();
    if (!id || id->empty())
        return {};
    return AppSpecificMachineGuid(QString::fromStdString(*id));
}

} // namespace core
