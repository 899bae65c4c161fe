// The update check: its daily limits, its store, the answers it takes or rejects and its log,
// with an injected clock, a temporary store and the test service on 127.0.0.1.

#include "core/online/UpdateCheck.h"
#include "core/online/ClientIdentity.h"
#include "core/online/WebRequest.h"
#include "support/TestService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::TTestService;

namespace {

QByteArray Answer(const QByteArray& version, const QByteArray& url = "https://dl.example/velquist.exe",
                  const QByteArray& result = "1")
{
    return "<version>" + version + "</version>\r\n<url>" + url + "</url>\r\n<notes>new</notes>\r\n<result>" + result +
           "</result>\r\n";
}

class UpdateCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TTestService::TrustTestAuthority(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        core::ResetUpdateCheck();
        core::CheckSetup.AppTitle = QStringLiteral("QUILLON - Velquist");
        core::CheckSetup.AppVersion = QStringLiteral("1.3");
        core::CheckSetup.TimeoutMs = 3000;
        core::CheckSetup.Today = [this] { return today; };
        core::CheckSetup.OpenStore = [this] { return std::make_unique<QSettings>(StorePath(), QSettings::IniFormat); };
        core::CheckServiceUrl = service.Address();
        service.Answer = Answer("1.4");
    }
    void TearDown() override
    {
        core::ResetUpdateCheck();
        core::CheckSetup = core::TCheckSetup();
        core::CheckServiceUrl.clear();
    }

    QString StorePath() const { return dir.filePath(QStringLiteral("check.ini")); }
    QVariant Stored(const QString& key) const
    {
        return QSettings(StorePath(), QSettings::IniFormat).value(QStringLiteral("Settings/") + key);
    }
    void Store(const QString& key, const QString& value)
    {
        QSettings s(StorePath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Settings/") + key, value);
    }

    // one program start: a fresh process state, the same store
    void Start()
    {
        core::ResetUpdateCheck();
        core::TChecker checker;
        checker.CheckNow();
        ASSERT_TRUE(core::IsCheckFinished());
    }

    QTemporaryDir dir;
    TTestService service;
    QDate today{2024, 3, 14};
};

} // namespace

TEST_F(UpdateCheckTest, SixStartsOnOneDateThenADateChange)
{
    std::vector<bool> notices;
    std::vector<qsizetype> requests;
    for (int start = 1; start <= 6; ++start) {
        Start();
        notices.push_back(core::UpdateNoticeDue);
        requests.push_back(service.Requests.size());
        EXPECT_TRUE(core::CheckErrors.isEmpty()) << core::CheckErrors.toStdString();
    }
    EXPECT_EQ(requests, (std::vector<qsizetype>{1, 2, 3, 4, 5, 5}));                // start 6 sends none
    EXPECT_EQ(notices, (std::vector<bool>{true, true, true, false, false, false})); // notices on 1 to 3
    EXPECT_EQ(Stored(QStringLiteral("LastUpdateCheckCount")).toString(), QStringLiteral("5"));
    EXPECT_EQ(Stored(QStringLiteral("LastUpdateCheck")).toString(), QLocale().toString(today, QLocale::ShortFormat));
    EXPECT_EQ(Stored(QStringLiteral("HowMany")).toString(), QStringLiteral("6"));

    today = today.addDays(1);
    Start();
    EXPECT_EQ(service.Requests.size(), 6);
    EXPECT_TRUE(core::UpdateNoticeDue);
    EXPECT_EQ(Stored(QStringLiteral("LastUpdateCheckCount")).toString(), QStringLiteral("1"));
}

TEST_F(UpdateCheckTest, ChangedShortDateFormatCountsAsANewDate)
{
    for (int start = 1; start <= 5; ++start)
        Start();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Start();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(service.Requests.size(), 6);
    EXPECT_TRUE(core::UpdateNoticeDue);
}

TEST_F(UpdateCheckTest, RequestCarriesTheIdentityFieldsInOrder)
{
    Start();
    ASSERT_EQ(service.Requests.size(), 1);
    EXPECT_TRUE(service.Requests[0].Secure);
    EXPECT_EQ(service.Requests[0].Path, "/php/check2.php");
    EXPECT_EQ(service.Requests[0].Fields(),
              (QStringList{QStringLiteral("cmd=check"), QStringLiteral("appname=QUILLON - Velquist"),
                           QStringLiteral("version=1.3"), QStringLiteral("os=") + core::OsDescription(),
                           QStringLiteral("local=") + core::UserLocaleName(),
                           QStringLiteral("guid=") + core::ReadMachineGuid(), QStringLiteral("howmany=1")}));
    EXPECT_EQ(core::NewVersion, QStringLiteral("1.4"));
    EXPECT_EQ(core::DownloadUrl, QStringLiteral("https://dl.example/velquist.exe"));
    EXPECT_EQ(Stored(QStringLiteral("CurrentVersion")).toString(), QStringLiteral("1.4"));
    EXPECT_EQ(core::UnscrambleText(Stored(QStringLiteral("CurrentURL")).toString()), core::DownloadUrl);
    EXPECT_NE(Stored(QStringLiteral("CurrentURL")).toString(), core::DownloadUrl); // not kept in clear
}

TEST_F(UpdateCheckTest, NotificationsOffSendNothingButCountTheStart)
{
    Store(QStringLiteral("ShowUpdate"), QStringLiteral("0"));
    Store(QStringLiteral("InstalledVersion"), QStringLiteral("1.3"));
    Store(QStringLiteral("HowMany"), QStringLiteral("7"));
    Start();
    EXPECT_EQ(service.Requests.size(), 0);
    EXPECT_EQ(service.SecureConnections + service.PlainConnections, 0);
    EXPECT_FALSE(core::UpdateNoticeDue);
    EXPECT_EQ(core::ShowUpdateValue, 0);
    EXPECT_EQ(core::HowMany, 8);
    EXPECT_EQ(Stored(QStringLiteral("HowMany")).toString(), QStringLiteral("8"));
    EXPECT_FALSE(Stored(QStringLiteral("LastUpdateCheck")).isValid());

    core::EnableUpdateNotifications(); // through the store the check left open
    EXPECT_EQ(Stored(QStringLiteral("ShowUpdate")).toString(), QStringLiteral("1"));
    core::DisableUpdateNotifications();
    EXPECT_EQ(Stored(QStringLiteral("ShowUpdate")).toString(), QStringLiteral("0"));
}

TEST_F(UpdateCheckTest, NewInstalledVersionRestartsTheRunCounter)
{
    Store(QStringLiteral("HowMany"), QStringLiteral("-4"));
    Start();
    EXPECT_EQ(core::HowMany, 1); // no stored version: a new one
    Start();
    EXPECT_EQ(core::HowMany, 2);
    core::CheckSetup.AppVersion = QStringLiteral("1.4");
    Start();
    EXPECT_EQ(core::HowMany, 1);
    EXPECT_EQ(Stored(QStringLiteral("InstalledVersion")).toString(), QStringLiteral("1.4"));
    EXPECT_FALSE(core::UpdateNoticeDue); // the service's version is the running one now
}

TEST_F(UpdateCheckTest, OfferedVersionDecidesTheNotice)
{
    const struct {
        QByteArray firstLine;
        bool due;
        const char* newVersion;
    } cases[] = {
        {"<version>1.4</version>", true, "1.4"},
        {"<version>1.2</version>", true, "1.2"}, // any difference counts
        {"<version>1.3</version>", false, "1.3"},
        {"<version>1.3a</version>", false, "1.3a"},
        {"<version>99999999999.1</version>", false, "99999999999.1"}, // beyond 32 bits
        {"<Version>1.4</Version>", false, ""},                        // not a version line
    };
    for (const auto& c : cases) {
        today = today.addDays(1);
        service.Answer = c.firstLine + "\r\n<url>https://dl.example/</url>\r\n\r\n<result>0</result>";
        Start();
        EXPECT_EQ(core::UpdateNoticeDue, c.due) << c.firstLine.toStdString();
        EXPECT_EQ(core::NewVersion, QString::fromUtf8(c.newVersion));
        EXPECT_EQ(Stored(QStringLiteral("CurrentVersion")).toString(), QString::fromUtf8(c.newVersion));
        EXPECT_TRUE(core::CheckErrors.isEmpty()) << core::CheckErrors.toStdString();
    }
}

TEST_F(UpdateCheckTest, InvalidAnswersAreLoggedAndNotUsed)
{
    const QByteArray cases[] = {
        "ERROR: database",
        "ERROR\r\n<url>x</url>\r\n\r\n<result>1</result>",
        "<version>1.4</version>\r\n<url>https://dl.example/</url>\r\n<notes/>", // three lines
        Answer("1.4", "https://dl.example/", "2"),
        Answer("1.4", "https://dl.example/", ""),
        Answer("1.4", "https://dl.example/", " 1"),
        "",
    };
    for (const QByteArray& answer : cases) {
        Store(QStringLiteral("CurrentVersion"), QStringLiteral("1.1"));
        Store(QStringLiteral("CurrentURL"), core::ScrambleText(QStringLiteral("https://old.example/")));
        today = today.addDays(1);
        service.Answer = answer;
        Start();
        EXPECT_EQ(core::CheckErrors, QStringLiteral("INVALIDSERVERRESPONSE")) << answer.toStdString();
        EXPECT_TRUE(core::CheckFailed);
        EXPECT_FALSE(core::UpdateNoticeDue);
        EXPECT_EQ(Stored(QStringLiteral("CurrentVersion")).toString(), QStringLiteral("1.1"));
        EXPECT_EQ(core::DownloadUrl, QStringLiteral("https://old.example/")); // the stored one
    }
}

TEST_F(UpdateCheckTest, SecondLineWithoutUrlEmptiesTheDownloadAddress)
{
    Store(QStringLiteral("CurrentURL"), core::ScrambleText(QStringLiteral("https://old.example/")));
    service.Answer = "<version>1.4</version>\r\n<link>https://dl.example/</link>\r\n\r\n<result>1</result>";
    Start();
    EXPECT_TRUE(core::UpdateNoticeDue);
    EXPECT_EQ(core::DownloadUrl, QString());
    EXPECT_EQ(Stored(QStringLiteral("CurrentURL")).toString(), QString());
}

TEST_F(UpdateCheckTest, SecureFailureThenPlainAnswerIsUsed)
{
    service.Secure = TTestService::smUntrusted;
    Start();
    ASSERT_EQ(service.Requests.size(), 1);
    EXPECT_FALSE(service.Requests[0].Secure);
    EXPECT_TRUE(core::CheckErrors.isEmpty()) << core::CheckErrors.toStdString(); // the plain answer clears the log
    EXPECT_TRUE(core::UpdateNoticeDue);
}

TEST_F(UpdateCheckTest, BothRoutesFailingLogsBothMessages)
{
    Store(QStringLiteral("CurrentURL"), core::ScrambleText(QStringLiteral("https://old.example/")));
    core::CheckServiceUrl = QStringLiteral("127.0.0.1:%1/php/check2.php").arg(TTestService::RefusedPort());
    Start();
    EXPECT_TRUE(core::CheckFailed);
    EXPECT_TRUE(core::CheckErrors.startsWith(QStringLiteral("HTTPS Response:\r"))) << core::CheckErrors.toStdString();
    EXPECT_TRUE(core::CheckErrors.contains(QStringLiteral("\r\rHTTP Response:\r")));
    EXPECT_FALSE(core::UpdateNoticeDue);
    EXPECT_EQ(core::DownloadUrl, QStringLiteral("https://old.example/"));
    EXPECT_EQ(Stored(QStringLiteral("LastUpdateCheckCount")).toString(), QStringLiteral("1")); // still counted
}

TEST_F(UpdateCheckTest, WorkerPublishesItsResultsToTheMainThread)
{
    core::CheckerStarted = true;
    core::StartUpdateCheck();
    QElapsedTimer waited;
    waited.start();
    while (!core::IsCheckFinished() && waited.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20); // the test service runs here
        QThread::msleep(1);
    }
    ASSERT_TRUE(core::IsCheckFinished());
    EXPECT_TRUE(core::UpdateNoticeDue);
    EXPECT_EQ(core::NewVersion, QStringLiteral("1.4"));
    ASSERT_TRUE(core::CheckStore);
    EXPECT_EQ(core::CheckStore->thread(), QThread::currentThread()); // handed over with the results
    core::DisableUpdateNotifications();
    EXPECT_EQ(Stored(QStringLiteral("ShowUpdate")).toString(), QStringLiteral("0"));
    core::StopUpdateCheck();
}

TEST_F(UpdateCheckTest, StoppingGivesUpARequestStillWaitingForTheService)
{
    service.Secure = TTestService::smSilent;
    core::CheckSetup.TimeoutMs = 60000;
    core::CheckerStarted = true;
    core::StartUpdateCheck();
    QElapsedTimer waited;
    waited.start();
    while (service.SecureConnections == 0 && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(service.SecureConnections, 1);
    core::StopUpdateCheck(); // the program is ending
    ASSERT_TRUE(core::IsCheckFinished());
    EXPECT_TRUE(core::CheckErrors.contains(QStringLiteral("cancelled"))) << core::CheckErrors.toStdString();
    EXPECT_FALSE(core::UpdateNoticeDue);
}

TEST_F(UpdateCheckTest, TheStoreIsTheUsersAlone)
{
    const mode_t oldMask = ::umask(022);
    auto mode = [this] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(StorePath()).constData(), &st), 0);
        return st.st_mode & 07777;
    };
    Start();
    EXPECT_EQ(mode(), 0600u);
    core::DisableUpdateNotifications();
    EXPECT_EQ(mode(), 0600u);
    ::umask(oldMask);
}

TEST_F(UpdateCheckTest, AServiceThatTricklesOrFloodsItsAnswerStillEndsTheCheck)
{
    // a trickled answer used to keep the check (and its menu item) waiting for ever; a flood
    // was kept whole in memory
    const struct {
        TTestService::TBodyMode body;
        int timeoutMs;
        const char* message;
    } cases[] = {{TTestService::bmTrickle, 1500, "The server did not answer in time."}, // of 10 s
                 {TTestService::bmHuge, 20000, "The server's answer is too large."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        today = today.addDays(1);
        core::CheckSetup.TimeoutMs = c.timeoutMs;
        service.Body = c.body;
        service.TrickleMs = 100;
        service.Answer = Answer("1.4");
        service.HugeBytes = qint64(64) << 20;
        Start();
        EXPECT_FALSE(core::UpdateNoticeDue);
        EXPECT_TRUE(core::CheckFailed);
        EXPECT_TRUE(core::CheckErrors.startsWith(QStringLiteral("HTTPS Response:\r") + QLatin1String(c.message)))
            << core::CheckErrors.toStdString();
        EXPECT_TRUE(core::CheckErrors.endsWith(QStringLiteral("HTTP Response:\r") + QLatin1String(c.message)))
            << core::CheckErrors.toStdString();
    }
}

TEST_F(UpdateCheckTest, OverlongValuesAreNotKept)
{
    // a 50 MB version line used to be stored, and read at every later start (answers now stop
    // at 64 KiB; within them the values are bounded too)
    const QByteArray longVersion(60000, '1'), longUrl = "https://dl.example/" + QByteArray(3000, 'a');
    const struct {
        QByteArray version, url;
        const char *newVersion, *downloadUrl;
    } cases[] = {
        {longVersion, "https://dl.example/", "", "https://dl.example/"},
        {"1.4", longUrl, "1.4", ""},
        {QByteArray(core::MaxVersionLength, '1'), "https://dl.example/", "11111111111111111111111111111111",
         "https://dl.example/"}, // the longest taken
    };
    for (const auto& c : cases) {
        today = today.addDays(1);
        service.Body = TTestService::bmWhole;
        service.Answer = "<version>" + c.version + "</version>\r\n<url>" + c.url + "</url>\r\n\r\n<result>1</result>";
        Start();
        EXPECT_EQ(core::NewVersion, QLatin1String(c.newVersion));
        EXPECT_EQ(Stored(QStringLiteral("CurrentVersion")).toString(), QLatin1String(c.newVersion));
        EXPECT_EQ(core::DownloadUrl, QLatin1String(c.downloadUrl));
        EXPECT_EQ(core::UnscrambleText(Stored(QStringLiteral("CurrentURL")).toString()), QLatin1String(c.downloadUrl));
    }
}

TEST_F(UpdateCheckTest, AnAddressThatCameOverPlainHttpIsKeptOnlyOnTheServiceHost)
{
    const struct {
        bool secure;
        QByteArray url;
        const char* kept;
    } cases[] = {
        {true, "https://dl.example/velquist.exe", "https://dl.example/velquist.exe"},
        {true, "http://dl.example/velquist.exe", "http://dl.example/velquist.exe"},
        {false, "https://dl.example/velquist.exe", ""}, // the notice opens the home page
        {false, "http://127.0.0.1/download/", "http://127.0.0.1/download/"},
        {false, "https://127.0.0.1:8443/download/", "https://127.0.0.1:8443/download/"},
        {false, "http://127.0.0.1.evil.example/", ""},
        {false, "http://evil.example/?127.0.0.1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        today = today.addDays(1);
        service.Secure = c.secure ? TTestService::smServe : TTestService::smUntrusted;
        service.Answer = Answer("1.4", c.url);
        Start();
        EXPECT_TRUE(core::UpdateNoticeDue);
        EXPECT_EQ(core::DownloadUrl, QLatin1String(c.kept));
        EXPECT_EQ(core::UnscrambleText(Stored(QStringLiteral("CurrentURL")).toString()), QLatin1String(c.kept));
    }
}

TEST(ServiceAddressTest, TheServiceHostAndItsSubdomainsOnly)
{
    const struct {
        const char* url;
        bool service;
    } cases[] = {
        {"https://quillon.example/download/", true},
        {"http://dl.quillon.example/velquist.exe", true},
        {"HTTPS://Downloads.QUILLON.example:8443/x", true},
        {"https://quillon.example.evil.org/", false},
        {"https://evilquillon.example/", false},
        {"https://quillon.example@evil.org/", false},
        {"https://evil.org/quillon.example", false},
        {"ftp://quillon.example/", false},
        {"javascript://quillon.example/%0Aalert(1)", false},
        {"quillon.example/download", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::IsServiceAddress(QString::fromLatin1(c.url), QStringLiteral("quillon.example")), c.service)
            << c.url;
    EXPECT_TRUE(core::IsServiceAddress(QStringLiteral("http://127.0.0.1/x"), QStringLiteral("127.0.0.1:8080")));
}

TEST(CheckLogTest, MessagesAreJoinedByTwoCarriageReturns)
{
    core::ClearCheckErrors();
    core::AddCheckError(QStringLiteral(" \r\n\t"));
    EXPECT_FALSE(core::CheckFailed);
    core::AddCheckError(QStringLiteral("Error: GUID generate problem!"));
    core::AddCheckError(QStringLiteral("INVALIDSERVERRESPONSE"));
    EXPECT_TRUE(core::CheckFailed);
    EXPECT_EQ(core::CheckErrors, QStringLiteral("Error: GUID generate problem!\r\rINVALIDSERVERRESPONSE"));
    core::ClearCheckErrors();
    EXPECT_FALSE(core::CheckFailed);
    EXPECT_TRUE(core::CheckErrors.isEmpty());
}

TEST(ScrambleTest, RoundTripsAnyTextAndRejectsNonHexadecimal)
{
    for (const QString& text :
         {QString(), QStringLiteral("https://dl.example/velquist-1.4.exe?a=1&b=2"),
          QStringLiteral("ftp://çağrı.example/şğü/€"), QStringLiteral("😀 x"), QString(300, u'a')}) {
        const QString scrambled = core::ScrambleText(text);
        EXPECT_EQ(scrambled.size(), 2 * text.toUtf8().size());
        EXPECT_EQ(scrambled, scrambled.toUpper());
        EXPECT_EQ(core::UnscrambleText(scrambled), text);
        EXPECT_EQ(core::UnscrambleText(scrambled.toLower()), text);
        if (!text.isEmpty()) {
            EXPECT_EQ(core::UnscrambleText(scrambled + u'7'), text); // an odd last digit is ignored
        }
    }
    EXPECT_NE(core::ScrambleText(QStringLiteral("aaaa")).mid(0, 2),
              core::ScrambleText(QStringLiteral("aaaa")).mid(2, 2));
    for (const char* bad : {"4G", "zz12", " 1", "+1", "0x"})
        EXPECT_EQ(core::UnscrambleText(QString::fromLatin1(bad)), QString()) << bad;
}

TEST(VersionNumberTest, WholeNumberOnceTheDotsAreGone)
{
    const struct {
        const char* version;
        bool numeric;
    } cases[] = {{"1.4", true},  {"10.0.1", true}, {"2147483647", true}, {"21474836.48", false},
                 {"", false},    {".", false},     {"1.3a", false},      {"1 .4", false},
                 {"-1.2", true}, {"+1.2", true},   {"1.-2", false}};
    for (const auto& c : cases)
        EXPECT_EQ(core::IsNumericVersion(QString::fromLatin1(c.version)), c.numeric) << c.version;
}
