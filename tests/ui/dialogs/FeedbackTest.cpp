// The feedback window: the choice, the checks before sending, the request and the answers it
// accepts, and closing with Escape. Requests go to the test service on 127.0.0.1.

#include "ui/dialogs/feedback.h"

#include "support/Scoped.h"
#include "support/TestService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

// The window system's own way in (Qt's QPA interface, whose header is not installed here): a
// close queued as the window manager's close arrives, held back by a wait that takes no input.
class Q_DECL_IMPORT QWindowSystemInterface {
public:
    struct AsynchronousDelivery {};
    template <typename Delivery> static bool handleCloseEvent(QWindow* window);
};

#include <gtest/gtest.h>

using testsupport::TTestService;

namespace {

struct TShownMessage {
    QString text, caption;
    QMessageBox::Icon icon;
};

class FeedbackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TTestService::TrustTestAuthority(); }
    void SetUp() override
    {
        TFeedbackForm::ShowMessage = [this](QWidget*, const QString& text, const QString& caption,
                                            QMessageBox::Icon icon) {
            messages.push_back({text, caption, icon});
        };
        TFeedbackForm::Beep = [this] { ++beeps; };
        form = new TFeedbackForm(QStringLiteral("Velquist"), QStringLiteral("QUILLON - Velquist"),
                                 QStringLiteral("1.3"), service.Address(QString()));
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    void TearDown() override { delete form.data(); }
    bool Freed()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull();
    }

    testsupport::ScopedValue<decltype(TFeedbackForm::ShowMessage)> keepShowMessage{TFeedbackForm::ShowMessage};
    testsupport::ScopedValue<decltype(TFeedbackForm::Beep)> keepBeep{TFeedbackForm::Beep};
    testsupport::ScopedValue<int> keepTimeout{TFeedbackForm::TimeoutMs};
    TTestService service;
    QPointer<TFeedbackForm> form;
    std::vector<TShownMessage> messages;
    int beeps = 0;
};

const QString Received = QStringLiteral("Your feedback is received.\n\nThank you!");
const QString NotDelivered =
    QStringLiteral("Something went wrong. Your feedback could not be delivered.\n\nPlease try again later.");

} // namespace

TEST(EmailTest, AddressesTheServiceAccepts)
{
    const struct {
        const char* address;
        bool valid;
    } cases[] = {
        {"a@b.co", true},     {"first.last+tag@sub-domain.example.org", true},
        {"x_y-z@d.c1", true}, {"a@b.c", true},
        {"a@bcom", false},    // no dot after the at sign
        {"a b@c.com", false}, // a blank inside
        {"a@b.com.", false},  // ends in "."
        {"a@b.com-", false},  // ends in "-"
        {"@b.com", false},    {"a@.com", false},
        {"a@b@c.com", false}, {"ä@b.com", false},
        {"A@B.COM", true},    {"a@b.com\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidEmail(QString::fromUtf8(c.address)), c.valid) << c.address;
}

TEST_F(FeedbackTest, WindowShowsItsTextsAndStartsInTheMemo)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Velquist feedback"));
    EXPECT_EQ(form->size(), QSize(525, 326));
    EXPECT_EQ(form->Panel4->Caption(), QStringLiteral("I like it!"));
    EXPECT_EQ(form->Panel5->Caption(), QStringLiteral("I dislike it!"));
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("Send"));
    EXPECT_EQ(QApplication::focusWidget(), form->Memo1);
    EXPECT_EQ(form->Edit1->maxLength(), 100);
    form->Memo1->setPlainText(QString(10005, u'x'));
    EXPECT_EQ(form->Memo1->toPlainText().size(), 10000);
}

TEST_F(FeedbackTest, ChoiceMovesClearsAndIgnoresTheRightButton)
{
    auto state = [&] { return std::pair{form->Panel4->Selected(), form->Panel5->Selected()}; };
    QTest::mouseClick(form->Panel4, Qt::LeftButton);
    EXPECT_EQ(state(), std::pair(true, false));
    EXPECT_EQ(form->Panel4->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Highlight));
    EXPECT_EQ(form->Panel4->frameShadow(), QFrame::Sunken);
    QTest::mouseClick(form->Panel5, Qt::LeftButton);
    EXPECT_EQ(state(), std::pair(false, true));
    EXPECT_EQ(form->Panel4->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(form->Panel4->frameShadow(), QFrame::Raised);
    QTest::mouseClick(form->Panel5, Qt::LeftButton);
    EXPECT_EQ(state(), std::pair(false, false));
    QTest::mouseClick(form->Panel4, Qt::RightButton);
    EXPECT_EQ(state(), std::pair(false, false));
    // the picture inside the panel counts as the panel
    QTest::mouseClick(form->Panel4->findChild<QLabel*>(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(state(), std::pair(true, false));
}

TEST_F(FeedbackTest, BlankTextBeepsAndSendsNothing)
{
    form->Memo1->setPlainText(QStringLiteral("  \n\t \r\n  "));
    form->Edit1->setText(QStringLiteral("a@b.co"));
    form->Edit1->setFocus();
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(QApplication::focusWidget(), form->Memo1);
    EXPECT_EQ(service.SecureConnections + service.PlainConnections, 0);
    EXPECT_FALSE(Freed());
}

TEST_F(FeedbackTest, InvalidAddressIsRefusedBeforeSending)
{
    form->Memo1->setPlainText(QStringLiteral("Nice"));
    form->Edit1->setText(QStringLiteral("  me@example "));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Invalid e-mail address!"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Failure"));
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(QApplication::focusWidget(), form->Edit1);
    EXPECT_EQ(service.SecureConnections + service.PlainConnections, 0);
}

TEST_F(FeedbackTest, SendsTheChoiceTextAndAddressThenClosesOnOK)
{
    QTest::mouseClick(form->Panel4, Qt::LeftButton);
    form->Memo1->setPlainText(QStringLiteral("  \r\nGreat\ntool \n"));
    form->Edit1->setText(QStringLiteral(" me+velquist@example.org "));
    bool busyWhileSending = false;
    service.OnRequest = [&](const testsupport::TRecordedRequest&) {
        busyWhileSending = form && !form->isEnabled() && QApplication::overrideCursor() &&
                           QApplication::overrideCursor()->shape() == Qt::BusyCursor;
    };
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);

    EXPECT_TRUE(busyWhileSending);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(service.Requests.size(), 1);
    EXPECT_TRUE(service.Requests[0].Secure);
    EXPECT_EQ(service.Requests[0].Path, "/php/feedback.php");
    EXPECT_EQ(service.Requests[0].Fields(),
              (QStringList{QStringLiteral("cmd=feedback"), QStringLiteral("appname=QUILLON - Velquist"),
                           QStringLiteral("version=1.3"), QStringLiteral("feedback=I like it!\rGreat\ntool"),
                           QStringLiteral("email=me+velquist@example.org")}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, Received);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Success"));
    EXPECT_EQ(messages[0].icon, QMessageBox::Information);
    EXPECT_TRUE(Freed());
}

TEST_F(FeedbackTest, OnlyAPlainOKCountsAsDelivered)
{
    const struct {
        QByteArray answer;
        bool delivered;
    } cases[] = {
        {"OK", true}, {"OK\r\n", true}, {" OK \n", true}, {"ok", false}, {"OK\r\nsecond line", false},
        {"", false},  {"ERROR", false},
    };
    for (const auto& c : cases) {
        service.Answer = c.answer;
        messages.clear();
        form->Memo1->setPlainText(QStringLiteral("Text"));
        form->BitBtn1Click();
        ASSERT_EQ(messages.size(), 1u) << c.answer.toStdString();
        EXPECT_EQ(messages[0].text, c.delivered ? Received : NotDelivered) << c.answer.toStdString();
        EXPECT_EQ(Freed(), c.delivered) << c.answer.toStdString();
        if (c.delivered) { // a fresh, empty window for the next answer
            EXPECT_TRUE(form.isNull());
            form = new TFeedbackForm(QStringLiteral("Velquist"), QStringLiteral("QUILLON - Velquist"),
                                     QStringLiteral("1.3"), service.Address(QString()));
            form->show();
        } else {
            EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("Text")); // everything stays
        }
    }
}

TEST_F(FeedbackTest, UnreachableServiceLeavesTheWindowOpen)
{
    delete form.data();
    form = new TFeedbackForm(QStringLiteral("Velquist"), QStringLiteral("QUILLON - Velquist"), QStringLiteral("1.3"),
                             QStringLiteral("127.0.0.1:%1").arg(TTestService::RefusedPort()));
    form->show();
    form->Memo1->setPlainText(QStringLiteral("Text"));
    form->Edit1->setText(QStringLiteral("a@b.co"));
    form->BitBtn1Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, NotDelivered);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Failure"));
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(Freed());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("a@b.co"));
}

TEST_F(FeedbackTest, AServiceThatTricklesItsAnswerReleasesTheWindowAtTheDeadline)
{
    // a byte every 100 ms: the window used to wait for the whole 4 s answer on each route (and
    // for ever for an endless one), taking no input
    service.Body = TTestService::bmTrickle;
    service.TrickleMs = 100;
    service.Answer = QByteArray(38, ' ') + "OK";
    TFeedbackForm::TimeoutMs = 700;
    form->Memo1->setPlainText(QStringLiteral("Text"));
    form->BitBtn1Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, NotDelivered);
    EXPECT_TRUE(form->isEnabled());
    form->close(); // closes again
    EXPECT_TRUE(Freed());
}

TEST_F(FeedbackTest, ClosingTheWindowWhileItSendsGivesUpAtOnce)
{
    // Alt+F4 during the wait used to do nothing until both tries had timed out
    service.Secure = TTestService::smSilent;
    service.Plain = TTestService::pmSilent;
    TFeedbackForm::TimeoutMs = 10000;
    form->Memo1->setPlainText(QStringLiteral("Text"));
    QTimer::singleShot(300, form, [this] { form->close(); }); // as the window manager asks
    QElapsedTimer waited;
    waited.start();
    form->BitBtn1Click();
    EXPECT_LT(waited.elapsed(), 10000); // long before the first try's time-out
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(Freed());
    EXPECT_EQ(service.PlainConnections, 0); // the plain route was not tried
}

TEST_F(FeedbackTest, TheWindowManagersCloseEndsTheWindowAtOnceWhileItSends)
{
    // a service that answers a byte every 0.5 s, closed by the window manager (Alt+F4) after 1 s:
    // the wait took no input, and the close was held back until both tries had timed out
    service.Body = TTestService::bmTrickle;
    service.TrickleMs = 500;
    service.Answer = QByteArray(38, ' ') + "OK";
    TFeedbackForm::TimeoutMs = 6000;
    form->Memo1->setPlainText(QStringLiteral("Text"));
    QWindow* window = form->windowHandle();
    ASSERT_NE(window, nullptr);
    int ticksAfterClose = -1, ticksUntilHidden = -1;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (ticksAfterClose < 0 || ticksUntilHidden >= 0)
            return;
        ++ticksAfterClose;
        if (!form || !form->isVisible())
            ticksUntilHidden = ticksAfterClose;
    });
    ticks.start(50);
    QTimer::singleShot(1000, [&] {
        // through the window system's queue, as a close from the window manager arrives
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window);
        ticksAfterClose = 0;
    });
    const qint64 sentBefore = service.BytesSent;
    form->BitBtn1Click();
    ASSERT_GE(ticksAfterClose, 0) << "returned before the close";
    if (ticksUntilHidden < 0 && (!form || !form->isVisible()))
        ticksUntilHidden = ticksAfterClose;
    // hidden at the next turn of the event loop, not when the request timed out (120 ticks later)
    EXPECT_GE(ticksUntilHidden, 0);
    EXPECT_LT(ticksUntilHidden, 20);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(Freed());
    EXPECT_EQ(service.PlainConnections, 0); // the request was given up, the plain route not tried
    EXPECT_LT(service.BytesSent - sentBefore, 20);
}

TEST_F(FeedbackTest, TranslatedChoiceIsSentInEnglishWithTheTranslationInBrackets)
{
    form->Panel4->SetCaption(QStringLiteral("Gefällt mir!"));
    form->Panel5->SetCaption(QStringLiteral("Gefällt mir nicht!"));
    const struct {
        TChoicePanel* choice;
        const char* field;
    } cases[] = {
        {form->Panel4, "feedback=I like it! (Gefällt mir!)\rGut"},
        {form->Panel5, "feedback=I dislike it! (Gefällt mir nicht!)\rGut"},
        {nullptr, "feedback=Gut"},
    };
    service.Answer = "no";
    for (const auto& c : cases) {
        form->Panel4->SetSelected(c.choice == form->Panel4);
        form->Panel5->SetSelected(c.choice == form->Panel5);
        form->Memo1->setPlainText(QStringLiteral("Gut"));
        form->BitBtn1Click();
        ASSERT_FALSE(service.Requests.isEmpty());
        EXPECT_EQ(service.Requests.back().Fields().value(3), QString::fromUtf8(c.field));
        EXPECT_EQ(service.Requests.back().Fields().size(), 4); // no e-mail field when none was typed
    }
}

TEST_F(FeedbackTest, WindowKeepsPaintingWhileTheRequestRuns)
{
    form->Memo1->setPlainText(QStringLiteral("Text"));
    struct PaintSpy : QObject {
        QWidget* window;
        bool paintedWhileDisabled = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && !window->isEnabled())
                paintedWhileDisabled = true;
            return false;
        }
    } spy;
    spy.window = form;
    form->installEventFilter(&spy);
    service.OnRequest = [&](const testsupport::TRecordedRequest&) { form->update(); };
    form->BitBtn1Click();
    EXPECT_TRUE(spy.paintedWhileDisabled);
}

TEST_F(FeedbackTest, EscapeClosesTheWindowWithoutSending)
{
    for (int where = 0; where < 3; ++where) {
        if (!form) {
            form = new TFeedbackForm(QStringLiteral("Velquist"), QStringLiteral("QUILLON - Velquist"),
                                     QStringLiteral("1.3"), service.Address(QString()));
            form->show();
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        }
        form->Memo1->setPlainText(QStringLiteral("Text"));
        QWidget* target = where == 0   ? static_cast<QWidget*>(form->Memo1)
                          : where == 1 ? static_cast<QWidget*>(form->Edit1)
                                       : static_cast<QWidget*>(form->BitBtn1);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_TRUE(Freed()) << where;
    }
    EXPECT_EQ(service.SecureConnections + service.PlainConnections, 0);
    EXPECT_TRUE(messages.empty());
}
