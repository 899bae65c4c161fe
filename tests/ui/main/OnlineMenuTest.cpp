// The main window's side of the update check: the timer starts it once, waits for it, then
// makes "Update Notifications" usable and opens the notice when one is due.

#include "core/online/UpdateCheck.h"
#include "support/Scoped.h"
#include "support/TestService.h"
#include "support/UiTestSupport.h"
#include "ui/dialogs/newversion.h"

#include <QAction>
#include <QSettings>
#include <QTimer>

using testsupport::TTestService;

namespace {

class OnlineMenuTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() { TTestService::TrustTestAuthority(); }
    void SetUp() override
    {
        MainWindowTest::SetUp();
        core::ResetUpdateCheck();
        core::CheckSetup.OpenStore = [this] {
            return std::make_unique<QSettings>(dir.filePath(QStringLiteral("check.ini")), QSettings::IniFormat);
        };
        core::CheckSetup.TimeoutMs = 3000;
        core::CheckServiceUrl = service.Address();
        service.Answer = "<version>1.4</version>\r\n<url>https://dl.example/v.exe</url>\r\n\r\n<result>1</result>";
        TNewVer::OpenUrl = [](const QString&) {};
    }
    void TearDown() override
    {
        form.reset();
        core::StopUpdateCheck();
        core::ResetUpdateCheck();
        core::CheckSetup = core::TCheckSetup();
        core::CheckServiceUrl.clear();
    }
    // waits for the timer to see the check finished
    void WaitForTheCheck()
    {
        ASSERT_FALSE(Form().UpdateNotifications1->isEnabled()); // not before the check has ended
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form().UpdateNotifications1->isEnabled(); }, 30000));
        EXPECT_FALSE(Form().TimerChecker->isActive());
    }
    QString StoredShowUpdate() const
    {
        return QSettings(dir.filePath(QStringLiteral("check.ini")), QSettings::IniFormat)
            .value(QStringLiteral("Settings/ShowUpdate"))
            .toString();
    }

    TTestService service;
    testsupport::ScopedValue<decltype(TNewVer::OpenUrl)> keepOpenUrl{TNewVer::OpenUrl};
};

} // namespace

TEST_F(OnlineMenuTest, NewVersionOpensTheNoticeAndTheMenuItemSwitchesNoticesOff)
{
    WaitForTheCheck();
    ASSERT_EQ(service.Requests.size(), 1);
    EXPECT_TRUE(service.Requests[0].Fields().contains(QStringLiteral("version=1.3")));
    ASSERT_NE(Form().NewVer(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form().NewVer()->isVisible(); }));
    EXPECT_EQ(Form().NewVer()->Label2->text(), QStringLiteral("Click to download Velquist 1.4"));

    EXPECT_TRUE(Form().UpdateNotifications1->isChecked());
    Form().UpdateNotifications1->trigger();
    EXPECT_FALSE(Form().UpdateNotifications1->isChecked());
    EXPECT_EQ(StoredShowUpdate(), QStringLiteral("0"));
    Form().UpdateNotifications1->trigger();
    EXPECT_TRUE(Form().UpdateNotifications1->isChecked());
    EXPECT_EQ(StoredShowUpdate(), QStringLiteral("1"));
}

TEST_F(OnlineMenuTest, UnreachableServiceFailsQuietlyAndTheMenuItemBecomesUsable)
{
    core::CheckServiceUrl = QStringLiteral("127.0.0.1:%1/php/check2.php").arg(TTestService::RefusedPort());
    WaitForTheCheck();
    EXPECT_TRUE(core::CheckFailed);
    EXPECT_EQ(Form().NewVer(), nullptr);
    EXPECT_TRUE(Form().UpdateNotifications1->isChecked());
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); }), 1)
        << "no message, no other window";
}

TEST_F(OnlineMenuTest, NotificationsSwitchedOffLeaveTheItemUnchecked)
{
    QSettings(dir.filePath(QStringLiteral("check.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("Settings/ShowUpdate"), QStringLiteral("0"));
    WaitForTheCheck();
    EXPECT_TRUE(service.Requests.isEmpty());
    EXPECT_FALSE(Form().UpdateNotifications1->isChecked());
    EXPECT_EQ(Form().NewVer(), nullptr);
}
