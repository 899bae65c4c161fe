#include "core/online/UpdateCheck.h"

#include "core/app/BuildSettings.h"

#include "core/files/TextLines.h"
#include "core/online/ClientIdentity.h"
#include "core/online/WebRequest.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QUrl>

#include <charconv>
#include <cstdint>
#include <typeinfo>
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

namespace core {

TCheckSetup CheckSetup;
QString CheckServiceUrl;

bool CheckerStarted = false;
std::atomic<bool> CheckFinished{false};
bool UpdateNoticeDue = false;
QString NewVersion, DownloadUrl;
int ShowUpdateValue = 0, HowMany = 0;
QString CheckErrors;
bool CheckFailed = false;
std::unique_ptr<QSettings> CheckStore;

namespace {

const QString Section = QStringLiteral("Settings/");
constexpr QChar CR = u'\r';

// the scrambler's two constants; its initial key is a build setting
constexpr std::uint16_t ScrambleMul = 0xA3C5, ScrambleAdd = 0x2F19;

QPointer<TChecker> RunningChecker; // main thread

// The store's file is the user's alone: what the check keeps is nobody else's business.
void SyncPrivately(QSettings& store)
{
    store.sync();
    if (const QString file = store.fileName(); !file.isEmpty() && QFileInfo(file).isFile())
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::unique_ptr<QSettings> OpenCheckStore()
{
    if (CheckSetup.OpenStore)
        return CheckSetup.OpenStore();
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, CheckSetup.CompanyName,
                                       CheckSetup.ProductName);
}

QString ReadText(const QString& key)
{
    if (!CheckStore)
        return {};
    return CheckStore->value(Section + key).toString();
}

int ReadInteger(const QString& key, int fallback)
{
    const QString text = ReadText(key);
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : fallback;
}

void WriteText(const QString& key, const QString& value)
{
    if (CheckStore)
        CheckStore->setValue(Section + key, value);
}

void WriteInteger(const QString& key, int value)
{
    WriteText(key, QString::number(value));
}

QString ClassName(const std::exception& e)
{
    const char* name = typeid(e).name();
#if __has_include(<cxxabi.h>)
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    if (status == 0 && plain)
        return QString::fromLatin1(plain.get());
#endif
    return QString::fromLatin1(name);
}

// the date as the user's short date format writes it
QString DateText(const QDate& date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}

} // namespace

bool IsCheckFinished()
{
    return CheckFinished.load(std::memory_order_acquire);
}

void AddCheckError(const QString& message)
{
    if (TrimBlanks(message).isEmpty())
        return;
    CheckFailed = true;
    CheckErrors = CheckErrors.isEmpty() ? message : CheckErrors + CR + CR + message;
}

void ClearCheckErrors()
{
    CheckFailed = false;
    CheckErrors.clear();
}

QString ScrambleText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    std::uint32_t key = core::ScrambleKey;
    for (const char b : bytes) {
        const std::uint8_t c = static_cast<std::uint8_t>(b) ^ static_cast<std::uint8_t>(key >> 8);
        key = ((c + key) * ScrambleMul + ScrambleAdd) & 0xFFFF;
        out += static_cast<char>(c);
    }
    return QString::fromLatin1(out.toHex().toUpper());
}

QString UnscrambleText(const QString& hex)
{
    const QString digits = hex.toUpper();
    auto value = [](QChar c) {
        return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : c >= u'A' && c <= u'F' ? c.unicode() - u'A' + 10 : -1;
    };
    QByteArray out;
    std::uint32_t key = core::ScrambleKey;
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) { // an odd last digit is left over
        const int high = value(digits[i]), low = value(digits[i + 1]);
        if (high < 0 || low < 0)
            return {};
        const std::uint32_t c = static_cast<std::uint32_t>(high * 16 + low);
        out += static_cast<char>(c ^ (key >> 8));
        key = ((c + key) * ScrambleMul + ScrambleAdd) & 0xFFFF;
    }
    return QString::fromUtf8(out);
}

bool IsNumericVersion(const QString& version)
{
    const std::string digits = QString(version).remove(u'.').toStdString();
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    if (first != last && *first == '+')
        ++first;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    return first != last && error == std::errc() && end == last;
}

bool IsServiceAddress(const QString& url, const QString& serviceHost)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString host = QUrl(QStringLiteral("http://") + serviceHost, QUrl::StrictMode).host();
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || host.isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    const QString named = address.host(); // lower case
    return named == host || named.endsWith(u'.' + host);
}

TChecker::TChecker()
{
    connect(this, &QThread::finished, this, &QObject::deleteLater); // frees itself
}

void TChecker::Execute()
{
    CheckFinished.store(false, std::memory_order_relaxed);
    CheckNow();
}

void TChecker::CheckNow()
{
    ClearCheckErrors();

    QString guid;
    try {
        guid = ReadMachineGuid();
    } catch (...) {
        guid.clear();
        AddCheckError(QStringLiteral("Error: GUID generate problem!"));
    }

    try {
        CheckStore = OpenCheckStore();
    } catch (...) {
        CheckStore.reset();
    }
    if (!CheckStore || CheckStore->status() != QSettings::NoError || !CheckStore->isWritable())
        AddCheckError(QStringLiteral("Error: Registry open problem!"));

    const QString lastDate = ReadText(QStringLiteral("LastUpdateCheck"));
    int count = ReadInteger(QStringLiteral("LastUpdateCheckCount"), 0);
    const QString installed = ReadText(QStringLiteral("InstalledVersion"));

    HowMany = std::max(0, ReadInteger(QStringLiteral("HowMany"), 0));
    if (installed != CheckSetup.AppVersion)
        HowMany = 0;
    HowMany = HowMany < INT32_MAX ? HowMany + 1 : HowMany;
    WriteInteger(QStringLiteral("HowMany"), HowMany);
    WriteText(QStringLiteral("InstalledVersion"), CheckSetup.AppVersion);

    const QString storedUrl = ReadText(QStringLiteral("CurrentURL"));
    DownloadUrl = storedUrl.isEmpty() ? QString() : UnscrambleText(storedUrl);
    ShowUpdateValue = ReadInteger(QStringLiteral("ShowUpdate"), 1);

    const QString today = DateText(CheckSetup.Today());
    const bool requestDue = ShowUpdateValue != 0 && !(lastDate == today && count >= 5);
    if (requestDue) {
        count = lastDate == today ? count + 1 : 1;
        WriteText(QStringLiteral("LastUpdateCheck"), today);
        WriteInteger(QStringLiteral("LastUpdateCheckCount"), count);
        if (CheckStore)
            SyncPrivately(*CheckStore); // counted even if the program ends during the request

        try {
            QStringList fields{QStringLiteral("cmd=check"), QStringLiteral("appname=") + CheckSetup.AppTitle,
                               QStringLiteral("version=") + CheckSetup.AppVersion,
                               QStringLiteral("os=") + OsDescription()};
            try {
                fields << QStringLiteral("local=") + UserLocaleName();
            } catch (...) {
                AddCheckError(QStringLiteral("Error: LocaleName2 problem!"));
            }
            fields << QStringLiteral("guid=") + guid;
            fields << QStringLiteral("howmany=") + QString::number(HowMany);

            const TPostOutcome outcome = PostToService(CheckServiceUrl, fields, CheckSetup.TimeoutMs);
            if (outcome.Route != TPostOutcome::prSecure)
                AddCheckError(QStringLiteral("HTTPS Response:") + CR + outcome.SecureError);
            if (outcome.Route == TPostOutcome::prPlain)
                ClearCheckErrors();
            if (outcome.Route == TPostOutcome::prNone)
                AddCheckError(QStringLiteral("HTTP Response:") + CR + outcome.PlainError);
            const QStringList lines = SplitTextLines(outcome.Text);

            if (outcome.Text.startsWith(QLatin1String("ERROR")))
                AddCheckError(QStringLiteral("INVALIDSERVERRESPONSE"));
            if (!CheckFailed) {
                const QString status =
                    lines.size() >= 4 ? ExtractTagValue(lines[3], QStringLiteral("result")) : QString();
                if (status != QLatin1String("0") && status != QLatin1String("1"))
                    AddCheckError(QStringLiteral("INVALIDSERVERRESPONSE"));
            }
            if (!CheckFailed) {
                // values of unreasonable length are taken as none, and never stored
                if (lines.size() >= 1) {
                    NewVersion = ExtractTagValue(lines[0], QStringLiteral("version"));
                    if (NewVersion.size() > MaxVersionLength)
                        NewVersion.clear();
                    WriteText(QStringLiteral("CurrentVersion"), NewVersion);
                }
                if (lines.size() >= 2) {
                    DownloadUrl = ExtractTagValue(lines[1], QStringLiteral("url"));
                    // anyone on the way can answer a plain request: its address is taken only
                    // when it leads to the service itself (else the notice opens the home page)
                    if (DownloadUrl.size() > MaxUrlLength ||
                        (outcome.Route != TPostOutcome::prSecure &&
                         !IsServiceAddress(DownloadUrl, CheckServiceUrl.section(u'/', 0, 0))))
                        DownloadUrl.clear();
                    WriteText(QStringLiteral("CurrentURL"), ScrambleText(DownloadUrl));
                }
                if (NewVersion != CheckSetup.AppVersion && IsNumericVersion(NewVersion) && ShowUpdateValue == 1 &&
                    (lastDate != today || count <= 3))
                    UpdateNoticeDue = true;
            }
        } catch (const std::exception& e) {
            AddCheckError(ClassName(e) + QStringLiteral(" Error:") + CR + QString::fromUtf8(e.what()));
        }
    }

    if (CheckStore) {
        SyncPrivately(*CheckStore);
        if (QCoreApplication* app = QCoreApplication::instance(); app && CheckStore->thread() != app->thread())
            CheckStore->moveToThread(app->thread()); // the menu item writes through it afterwards
    }
    CheckFinished.store(true, std::memory_order_release);
}

void StartUpdateCheck()
{
    auto* checker = new TChecker;
    RunningChecker = checker;
    checker->start(QThread::NormalPriority);
}

void StopUpdateCheck()
{
    if (RunningChecker) {
        RunningChecker->requestInterruption();
        RunningChecker->wait(5000);
    }
}

void ResetUpdateCheck()
{
    StopUpdateCheck();
    CheckerStarted = false;
    CheckFinished.store(false);
    UpdateNoticeDue = false;
    NewVersion.clear();
    DownloadUrl.clear();
    ShowUpdateValue = 0;
    HowMany = 0;
    ClearCheckErrors();
    CheckStore.reset();
}

namespace {
void WriteShowUpdate(int value)
{
    if (!CheckStore)
        CheckStore = OpenCheckStore();
    WriteInteger(QStringLiteral("ShowUpdate"), value);
    SyncPrivately(*CheckStore);
}
} // namespace

void EnableUpdateNotifications()
{
    WriteShowUpdate(1);
}

void DisableUpdateNotifications()
{
    WriteShowUpdate(0);
}

} // namespace core
