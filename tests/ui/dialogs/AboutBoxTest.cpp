#include "ui/dialogs/about.h"

#include "core/app/Translation.h"

#include "support/Scoped.h"
#include "support/UiTestSupport.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

// A fresh about window with the desktop, the clock and the menu replaced by recorders.
class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TAboutBox::OpenUrl = [this](const QString& url) { urls << url; };
        TAboutBox::OpenTextFile = [this](const QString& fileName) { opened << fileName; };
        TAboutBox::ShowError = [this](QWidget*, const QString& text, const QString& caption) {
            errors << text + u'|' + caption;
        };
        TAboutBox::PopupMenu = [this](QMenu* menu, const QPoint& at) {
            popups.emplace_back(menu, at);
            if (tickWhileOpen)
                tick = *tickWhileOpen; // the menu stays open until then
        };
        TAboutBox::TickCount = [this] { return tick; };
        box = new TAboutBox(QStringLiteral("Velquist"), QStringLiteral("1.3"), QStringLiteral("quillon.example"));
        box->show();
        QApplication::processEvents();
    }
    void TearDown() override { delete box.data(); }

    // a mouse event at a point of the screen, as the window system reports it
    static void SendAt(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint global)
    {
        QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    static void Send(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint local)
    {
        SendAt(target, type, button, target->mapToGlobal(local));
    }
    static void DoubleClick(QWidget* target)
    {
        const QPoint p(5, 5);
        Send(target, QEvent::MouseButtonPress, Qt::LeftButton, p);
        Send(target, QEvent::MouseButtonRelease, Qt::LeftButton, p);
        Send(target, QEvent::MouseButtonDblClick, Qt::LeftButton, p);
        Send(target, QEvent::MouseButtonRelease, Qt::LeftButton, p);
    }

    testsupport::ScopedValue<decltype(TAboutBox::OpenUrl)> keepOpenUrl{TAboutBox::OpenUrl};
    testsupport::ScopedValue<decltype(TAboutBox::OpenTextFile)> keepOpenTextFile{TAboutBox::OpenTextFile};
    testsupport::ScopedValue<decltype(TAboutBox::ShowError)> keepShowError{TAboutBox::ShowError};
    testsupport::ScopedValue<decltype(TAboutBox::PopupMenu)> keepPopupMenu{TAboutBox::PopupMenu};
    testsupport::ScopedValue<decltype(TAboutBox::TickCount)> keepTickCount{TAboutBox::TickCount};
    QStringList urls, opened, errors;
    std::vector<std::pair<QMenu*, QPoint>> popups;
    std::uint32_t tick = 0;
    std::optional<std::uint32_t> tickWhileOpen;
    QPointer<TAboutBox> box;
};

} // namespace

TEST_F(AboutBoxTest, ShowsTheProductAndVersionWithTranslatedCaptions)
{
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Velquist"));
    EXPECT_EQ(box->Label2->text(), QStringLiteral("Velquist 1.3"));
    EXPECT_EQ(box->BitBtn1->text(), QStringLiteral("OK"));
    EXPECT_EQ(box->BitBtn2->text(), QStringLiteral("Info"));
    EXPECT_EQ(box->Credits1->text(), QStringLiteral("Acknowledgements..."));
    EXPECT_EQ(box->Howtouninstall1->text(), QStringLiteral("How to uninstall..."));
    EXPECT_EQ(box->LicensePrivacyPolicy1->text(), QStringLiteral("License..."));
    EXPECT_EQ(box->Label5->text(), QStringLiteral("quillon.example"));
    EXPECT_EQ(box->Label5->toolTip(), QStringLiteral("http://quillon.example/"));

    EXPECT_EQ(box->size(), QSize(446, 374));
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(box->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(box->focusWidget(), box->BitBtn1);
    EXPECT_EQ(box->Panel1->geometry(), QRect(48, 42, 350, 291));
    EXPECT_FALSE(box->PanelEgg->isVisible());
    EXPECT_EQ(box->PanelEgg->geometry(), QRect(61, 77, 324, 220)); // centred
    EXPECT_EQ(box->Image2->pixmap().deviceIndependentSize(), QSizeF(344, 105));
    EXPECT_EQ(box->ImageEgg->pixmap().deviceIndependentSize(), QSizeF(320, 214));
    EXPECT_EQ(box->Image1->pixmap().deviceIndependentSize(), QSizeF(32, 32));
}

TEST(AboutCaptionTest, CaptionsFollowTheLoadedLanguage)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const char* text) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("LanguageCodes.csv", "1031,Test.lang.txt\n");
    write("Test.lang.txt", "{About %s}Über dieses Programm\n{OK}Gut\n{Info}Mehr\n{License...}Lizenz...\n");
    core::LoadLanguageFrom(dir.path(), 1031);
    auto* box = new TAboutBox(QStringLiteral("Velquist"), QStringLiteral("1.3"), QStringLiteral("quillon.example"));
    core::LoadLanguageFrom(dir.filePath(QStringLiteral("none")), 1031);    // English again
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Über dieses Programm")); // no "%s", so no product name
    EXPECT_EQ(box->BitBtn1->text(), QStringLiteral("Gut"));
    EXPECT_EQ(box->BitBtn2->text(), QStringLiteral("Mehr"));
    EXPECT_EQ(box->LicensePrivacyPolicy1->text(), QStringLiteral("Lizenz..."));
    EXPECT_EQ(box->Credits1->text(), QStringLiteral("Acknowledgements...")); // not in the file
    EXPECT_EQ(box->Label2->text(), QStringLiteral("Velquist 1.3"));
    delete box;
}

TEST(AboutCaptionTest, TheProductNameTakesThePlaceOfTheFirstPlaceholder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"About %s", "About Velquist"},
        {"Über das Programm", "Über das Programm"}, // a translation without the name
        {"%s について", "Velquist について"},
        {"100%% %s", "100% Velquist"},
        {"%s and %s", "Velquist and %s"},
        {"ends in %", "ends in %"},
        {"", ""},
    };
    for (const auto& [format, caption] : cases)
        EXPECT_EQ(FormatAboutCaption(QString::fromUtf8(format), QStringLiteral("Velquist")), QString::fromUtf8(caption))
            << format;
}

TEST_F(AboutBoxTest, TheRainFallsOnAnImageOfTheWindowAndShowsAroundThePanel)
{
    // a new window, whose timer has had no chance to tick yet
    delete box.data();
    box = new TAboutBox(QStringLiteral("Velquist"), QStringLiteral("1.3"), QStringLiteral("quillon.example"));
    EXPECT_EQ(box->Rain().matrixWidth(), 446 / 8);
    EXPECT_EQ(box->Rain().DropCount(), 2 * (446 / 8));
    EXPECT_EQ(box->Rain().MatrixText, u"qln");
    EXPECT_TRUE(box->tmTimer->isActive());
    EXPECT_EQ(box->tmTimer->interval(), 50);
    const QImage& surface = box->Surface();
    EXPECT_EQ(surface.deviceIndependentSize(), QSizeF(446, 374));

    auto litPixels = [&] {
        std::vector<QPoint> lit;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                if (surface.pixel(x, y) != qRgb(0, 0, 0))
                    lit.emplace_back(x, y);
        return lit;
    };
    EXPECT_TRUE(litPixels().empty());
    EXPECT_EQ(box->Rain().FrameCount(), 0);

    box->tmTimer->stop(); // the frames come from here
    box->show();
    QApplication::processEvents();
    for (int frame = 0; frame < 20; ++frame) {
        box->tmTimerTimer();
        QApplication::processEvents(); // paints the cells the frame touched
    }
    EXPECT_EQ(box->Rain().FrameCount(), 20);
    const std::vector<QPoint> lit = litPixels();
    ASSERT_FALSE(lit.empty());
    for (const QPoint& p : lit) { // green characters
        const QColor c = surface.pixelColor(p);
        ASSERT_GE(c.green(), c.red());
        ASSERT_GE(c.green(), c.blue());
    }

    // what the window shows outside the panel is the image, frame by frame
    const QImage shown = box->screen()->grabWindow(box->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), surface.size());
    const QRect panel = box->Panel1->geometry();
    int compared = 0, differing = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) {
            if (panel.contains(QPoint(x, y) / surface.devicePixelRatio()))
                continue;
            ++compared;
            differing += shown.pixel(x, y) != surface.pixel(x, y);
        }
    EXPECT_GT(compared, 50000);
    EXPECT_EQ(differing, 0);
}

TEST_F(AboutBoxTest, TheHiddenPictureIsUncoveredByTheIconAndCoveredByItself)
{
    const QPoint panelHome = box->Panel1->pos();

    // covered -> sliding
    DoubleClick(box->Image1);
    EXPECT_TRUE(box->TimerEgg->isActive());
    EXPECT_EQ(box->TimerEgg->interval(), 5);
    EXPECT_TRUE(box->PanelEgg->isVisible());

    box->TimerEggTimer();
    EXPECT_EQ(box->Panel1->pos(), panelHome + QPoint(5, 0));
    // double-clicks change nothing while the panel slides
    DoubleClick(box->Image1);
    DoubleClick(box->ImageEgg);
    EXPECT_EQ(box->Panel1->pos(), panelHome + QPoint(5, 0));
    EXPECT_TRUE(box->PanelEgg->isVisible());
    EXPECT_TRUE(box->TimerEgg->isActive());

    // sliding -> uncovered: the panel stops once its left edge lies beyond the client width
    int steps = 1;
    while (box->TimerEgg->isActive() && steps < 1000) {
        box->TimerEggTimer();
        ++steps;
    }
    EXPECT_EQ(steps, 80); // 48 + 80 * 5 = 448 > 446
    EXPECT_EQ(box->Panel1->x(), 448);
    EXPECT_TRUE(box->PanelEgg->isVisible());

    // uncovered -> covered: the panel is back in the middle at once, at its old height
    DoubleClick(box->ImageEgg);
    EXPECT_FALSE(box->PanelEgg->isVisible());
    EXPECT_FALSE(box->TimerEgg->isActive());
    EXPECT_EQ(box->Panel1->pos(), panelHome);

    // and it can be uncovered again
    DoubleClick(box->Image1);
    EXPECT_TRUE(box->TimerEgg->isActive());
}

TEST_F(AboutBoxTest, LeftAndMiddleButtonsDragTheWindowTheRightOneDoesNot)
{
    const std::vector<QWidget*> surfaces{box, box->Panel1, box->Image1, box->Image2, box->Label2, box->ImageEgg};
    box->PanelEgg->show(); // its picture is a surface too, once uncovered
    for (QWidget* surface : surfaces) {
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
            const QPoint start = box->pos();
            const QPoint mouse = surface->mapToGlobal(QPoint(4, 4));
            SendAt(surface, QEvent::MouseButtonPress, button, mouse);
            EXPECT_EQ(box->Drag.Active(), button != Qt::RightButton);
            SendAt(surface, QEvent::MouseMove, button, mouse + QPoint(15, 7));
            SendAt(surface, QEvent::MouseMove, button, mouse + QPoint(18, 5));
            const QPoint expected = button == Qt::RightButton ? start : start + QPoint(18, 5);
            EXPECT_EQ(box->pos(), expected) << surface->metaObject()->className() << " button " << button;
            SendAt(surface, QEvent::MouseButtonRelease, button, mouse + QPoint(18, 5));
            EXPECT_FALSE(box->Drag.Active());
        }
    }
    // the buttons and the link are no dragging surfaces
    for (QWidget* other : {static_cast<QWidget*>(box->BitBtn1), static_cast<QWidget*>(box->Label5)}) {
        Send(other, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(4, 4));
        EXPECT_FALSE(box->Drag.Active());
        Send(other, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(400, 400)); // released outside
    }
}

TEST_F(AboutBoxTest, InfoOpensItsMenuBelowTheButtonButNotWithTheClickThatClosedIt)
{
    const QPoint below = box->BitBtn2->mapToGlobal(QPoint(0, box->BitBtn2->height()));
    struct Step {
        std::uint32_t clickAt;
        std::optional<std::uint32_t> closedAt; // when the menu closes, if it opens
        bool opens;
    };
    const Step steps[] = {
        {1000, 2000, true},          // open for a second
        {2099, std::nullopt, false}, // 99 ms after it closed: the closing click
        {2150, std::nullopt, true},  // that was forgotten: the next click opens it
        {2250, std::nullopt, true},  // 100 ms after: a new click
        {0xFFFFFFF0u, std::nullopt, true},
        {0x20, std::nullopt, false}, // 48 ms later, across the wrap of the tick count
    };
    std::size_t shown = 0;
    for (const Step& s : steps) {
        tick = s.clickAt;
        tickWhileOpen = s.closedAt;
        box->BitBtn2->click();
        if (s.opens) {
            ++shown;
            ASSERT_EQ(popups.size(), shown) << "click at " << s.clickAt;
            EXPECT_EQ(popups.back().first, box->PopupMenu1);
            EXPECT_EQ(popups.back().second, below);
        } else {
            EXPECT_EQ(popups.size(), shown) << "click at " << s.clickAt;
        }
    }

    // another button right after the menu closed is another click
    tick = 5000;
    box->BitBtn2->click();
    tick = 5010;
    PopupMenuBelow(box->BitBtn1, box->PopupMenu1);
    EXPECT_EQ(popups.size(), shown + 2);
}

TEST_F(AboutBoxTest, LinksOpenTheMakersPages)
{
    Send(box->Label5, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 5));
    Send(box->Label5, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, 5));
    box->Credits1->trigger();
    box->Howtouninstall1->trigger();
    const QStringList expected{QStringLiteral("http://quillon.example/"),
                               QStringLiteral("https://quillon.example/blog/credits-and-acknowledgements/"),
                               QStringLiteral("http://quillon.example/blog/how-to-uninstall-quillon-software/")};
    EXPECT_EQ(urls, expected);
    EXPECT_FALSE(box->Drag.Active());
}

TEST_F(AboutBoxTest, TheLicenceOpensInTheTextEditorOrAMissingFileIsReported)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("my programs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    box->ProgramFolder = folder;

    box->LicensePrivacyPolicy1->trigger();
    EXPECT_EQ(errors, QStringList{QStringLiteral("File not found!|License")});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(box->isVisible()); // the window stays open

    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("license.txt"))); // a folder of that name is no file
    box->LicensePrivacyPolicy1->trigger();
    EXPECT_EQ(errors.size(), 2);
    ASSERT_TRUE(QDir(folder).rmdir(QStringLiteral("license.txt")));

    QFile licence(QDir(folder).filePath(QStringLiteral("license.txt")));
    ASSERT_TRUE(licence.open(QIODevice::WriteOnly));
    licence.close();
    box->LicensePrivacyPolicy1->trigger();
    EXPECT_EQ(opened, QStringList{QDir(folder).filePath(QStringLiteral("license.txt"))});
    EXPECT_EQ(errors.size(), 2);
}

TEST_F(AboutBoxTest, EscapeAndOkCloseAndFreeTheWindow)
{
    QTest::keyClick(box->BitBtn1, Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());

    for (bool esc : {true, false}) {
        box = new TAboutBox(QStringLiteral("Velquist"), QStringLiteral("1.3"), QStringLiteral("quillon.example"));
        box->show();
        if (esc)
            QTest::keyClick(box->BitBtn2, Qt::Key_Escape);
        else
            box->BitBtn1->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(box.isNull()) << (esc ? "Escape on Info" : "OK");
    }
}

TEST_F(MainWindowTest, HelpAboutOpensTheAboutWindowModally)
{
    TAppForm& form = Form();
    QPointer<TAboutBox> opened;
    QString title, label;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        opened = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
        if (opened) {
            title = opened->windowTitle();
            label = opened->Label2->text();
            modal = opened->isModal();
            opened->BitBtn1->click();
        }
    });
    form.About1->trigger(); // returns when the window closes
    EXPECT_EQ(title, QStringLiteral("About Velquist"));
    EXPECT_EQ(label, QStringLiteral("Velquist ") + AppVersion);
    EXPECT_EQ(AppVersion, QStringLiteral("1.3"));
    EXPECT_TRUE(modal);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(opened.isNull());
}
