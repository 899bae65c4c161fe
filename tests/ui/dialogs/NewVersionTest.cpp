// The update notice: where it opens, how it opens and closes, its countdown, its link and its
// dragging.

#include "ui/dialogs/newversion.h"

#include "support/Scoped.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

class NewVersionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TNewVer::OpenUrl = [this](const QString& url) { opened << url; };
        main.resize(300, 200);
        main.show();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    }

    std::unique_ptr<TNewVer> Open(const QString& downloadUrl = QStringLiteral("https://dl.example/velquist-1.4.exe"))
    {
        auto notice = std::make_unique<TNewVer>(QStringLiteral("Velquist"), QStringLiteral("1.4"), downloadUrl,
                                                QStringLiteral("quillon.example"), &main);
        EXPECT_TRUE(QTest::qWaitFor([&] { return notice->isVisible() && notice->mask().isEmpty(); }));
        return notice;
    }

    testsupport::ScopedValue<decltype(TNewVer::OpenUrl)> keepOpenUrl{TNewVer::OpenUrl};
    QWidget main;
    QStringList opened;
};

} // namespace

TEST_F(NewVersionTest, OpensInTheTopRightCornerAndLeavesTheFocusToTheMainWindow)
{
    const auto notice = Open();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(notice->size(), QSize(320, 68));
    EXPECT_EQ(notice->x(), screen.x() + screen.width() - 320 - 5);
    EXPECT_EQ(notice->y(), screen.y() + 5);
    EXPECT_TRUE(notice->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(notice->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(notice->TimerStart->isActive()); // it opens once
    EXPECT_EQ(QApplication::activeWindow(), &main);
    EXPECT_EQ(notice->Label1->text(), QStringLiteral("UPDATE AVAILABLE"));
    EXPECT_EQ(notice->Label2->text(), QStringLiteral("Click to download Velquist 1.4"));
}

TEST_F(NewVersionTest, OpeningRevealsTheBoxFromItsCentre)
{
    TNewVer notice(QStringLiteral("Velquist"), QStringLiteral("1.4"), QString(), QStringLiteral("quillon.example"));
    notice.TimerStart->stop();
    notice.TimerStartTimer();
    const QRect first = notice.mask().boundingRect();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_LT(first.width(), notice.width());
    EXPECT_LE((first.center() - notice.rect().center()).manhattanLength(), 2); // centred, give or take rounding
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice.mask().isEmpty(); }));     // whole at the end
}

TEST_F(NewVersionTest, CountdownClosesTheNoticeOnItsEleventhTick)
{
    const auto notice = Open();
    notice->TimerClose->stop(); // the test ticks it
    for (int tick = 1; tick <= 10; ++tick)
        notice->TimerCloseTimer();
    EXPECT_EQ(notice->Countdown(), 1);
    EXPECT_TRUE(notice->isVisible());
    notice->TimerCloseTimer();
    EXPECT_EQ(notice->Countdown(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notice->isVisible(); })); // after the closing animation
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(NewVersionTest, LinkOpensOnlyWebAddressesAndFallsBackToTheHomePage)
{
    const struct {
        const char *download, *opened;
    } cases[] = {
        {"https://dl.example/velquist-1.4.exe", "https://dl.example/velquist-1.4.exe"},
        {"HTTP://dl.example/get?v=1.4&os=linux", "HTTP://dl.example/get?v=1.4&os=linux"},
        {"", "http://quillon.example"},
        {"file:///usr/bin/xterm", "http://quillon.example"},
        {"/usr/bin/xterm", "http://quillon.example"},
        {"xterm", "http://quillon.example"},
        {"javascript:alert(1)", "http://quillon.example"},
        {"ftp://dl.example/velquist.tar.gz", "http://quillon.example"},
        {"http://", "http://quillon.example"},
        {"https:/dl.example/x", "http://quillon.example"},
        {" https://dl.example/", "http://quillon.example"},
        {"https://dl.example/a b", "http://quillon.example"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoticeLinkAddress(QString::fromUtf8(c.download), QStringLiteral("quillon.example")),
                  QString::fromUtf8(c.opened))
            << c.download;

    const auto notice = Open(QStringLiteral("file:///usr/bin/xterm"));
    QTest::mouseClick(notice->Label2, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://quillon.example")});
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(NewVersionTest, CloseButtonHidesTheNoticeWithoutOpeningAnything)
{
    const auto notice = Open();
    QTest::mouseClick(notice->Button1, Qt::LeftButton);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(NewVersionTest, LinkTakesTheHighlightColourUnderTheMouse)
{
    const auto notice = Open();
    const QColor highlight = notice->palette().color(QPalette::Highlight);
    const QColor text = notice->palette().color(QPalette::WindowText);
    ASSERT_NE(highlight, text);
    QCursor::setPos(notice->Label2->mapToGlobal(notice->Label2->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->Label2->palette().color(QPalette::WindowText) == highlight; }));
    QCursor::setPos(notice->mapToGlobal(QPoint(-50, 100)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->Label2->palette().color(QPalette::WindowText) == text; }));
}

TEST_F(NewVersionTest, LeftOrMiddleButtonDragsTheNotice)
{
    const auto notice = Open();
    const struct {
        QWidget* where;
        Qt::MouseButton button;
        bool drags;
    } cases[] = {
        {notice->Label1, Qt::LeftButton, true},   {notice->Image1, Qt::MiddleButton, true},
        {notice->Panel3, Qt::LeftButton, true},   {notice->Label1, Qt::RightButton, false},
        {notice->Button1, Qt::LeftButton, false}, {notice->Label2, Qt::LeftButton, false}, // last: it opens the link
    };
    for (const auto& c : cases) {
        const QPoint start = notice->pos();
        const QPoint at(c.where->width() / 2, c.where->height() / 2);
        QTest::mousePress(c.where, c.button, {}, at);
        EXPECT_EQ(notice->Dragging(), c.drags) << c.where->metaObject()->className();
        QTest::mouseMove(c.where, at + QPoint(-30, 12));
        QTest::mouseRelease(c.where, c.button, {}, at + QPoint(-30, 12));
        EXPECT_FALSE(notice->Dragging());
        EXPECT_EQ(notice->pos(), c.drags ? start + QPoint(-30, 12) : start) << c.where->metaObject()->className();
    }
}
