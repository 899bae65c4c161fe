// Reading a file on a worker with a progress window: a short read shows nothing, a long one
// shows the window, whose Cancel returns at once while the event loop goes on meanwhile.

#include "ui/dialogs/ImportProgress.h"

#include "support/FileTestSupport.h"
#include "support/Scoped.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

QProgressDialog* ShownProgress()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// A reader that takes as long as the test says: it ends when released, or (if it honours the
// flag) when cancelled.
struct SlowReader {
    std::atomic<bool> release{false}, sawCancel{false}, ended{false};
    bool honoursCancel = true;
    void operator()(const std::atomic<bool>& cancel)
    {
        while (!release && !(honoursCancel && cancel))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sawCancel = cancel.load();
        ended = true;
    }
};

} // namespace

TEST(ImportProgress, AShortReadShowsNoWindow)
{
    QWidget window;
    window.show();
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { shown = shown || ShownProgress(); });
    watch.start(5);
    int ran = 0;
    EXPECT_EQ(RunWithProgress(&window, QStringLiteral("Reading"), [&](const std::atomic<bool>&) { ++ran; }),
              TReadOutcome::roRead);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(shown);
    QString why;
    EXPECT_EQ(RunWithProgress(
                  &window, QStringLiteral("Reading"),
                  [](const std::atomic<bool>&) { throw std::runtime_error("notes.txt: no such file"); }, &why),
              TReadOutcome::roFailed);
    EXPECT_EQ(why, QStringLiteral("notes.txt: no such file"));
}

TEST(ImportProgress, CancelReturnsAtOnceAndTheWindowStaysResponsive)
{
    // before: a Word document was converted on the window's thread: the window froze until
    // the converter ended (up to two minutes), with no way to stop it
    for (const bool honoursCancel : {true, false})
        for (const bool byClose : {false, true}) {
            SCOPED_TRACE(std::string(honoursCancel ? "honours the flag" : "ignores the flag") +
                         (byClose ? ", window closed" : ", Cancel clicked"));
            QWidget window;
            window.show();
            auto reader = std::make_shared<SlowReader>();
            reader->honoursCancel = honoursCancel;
            int ticks = 0, ticksWhileShown = 0;
            QString label;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                ++ticks;
                QProgressDialog* progress = ShownProgress();
                if (!progress)
                    return;
                label = progress->findChild<QLabel*>()->text();
                EXPECT_EQ(progress->findChild<QLabel*>()->textFormat(), Qt::PlainText);
                if (++ticksWhileShown == 5) { // the event loop ran meanwhile: now the user cancels
                    if (byClose)
                        progress->close();
                    else
                        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
                }
            });
            watch.start(10);
            const TReadOutcome outcome =
                RunWithProgress(&window, QStringLiteral("Reading \"<b>a</b>.docx\"..."),
                                [reader](const std::atomic<bool>& cancel) { (*reader)(cancel); });
            EXPECT_EQ(outcome, TReadOutcome::roCancelled);
            EXPECT_GE(ticksWhileShown, 5);
            EXPECT_GT(ticks, ticksWhileShown); // timers ran before the window showed, too
            EXPECT_EQ(label, QStringLiteral("Reading \"<b>a</b>.docx\"..."));
            EXPECT_EQ(ShownProgress(), nullptr);
            if (!honoursCancel) {
                EXPECT_FALSE(reader->ended) << "waited for the reader";
            }
            reader->release = true;
            QThreadPool::globalInstance()->waitForDone();
            EXPECT_TRUE(reader->ended);
            EXPECT_EQ(reader->sawCancel.load(), true);
        }
}

TEST(ImportProgress, ALongReadThatEndsGivesItsResult)
{
    QWidget window;
    window.show();
    auto reader = std::make_shared<SlowReader>();
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ShownProgress()) {
            shown = true;
            reader->release = true; // the read ends while the window shows
        }
    });
    watch.start(10);
    EXPECT_EQ(RunWithProgress(&window, QStringLiteral("Reading"),
                              [reader](const std::atomic<bool>& cancel) { (*reader)(cancel); }),
              TReadOutcome::roRead);
    EXPECT_TRUE(shown);
    EXPECT_EQ(ShownProgress(), nullptr);
}

TEST(ImportProgress, ReadDocumentWithProgressGivesThePanesText)
{
    testsupport::TempDir folder;
    const std::string path = folder.Write("notes.txt", "one\r\ntwo\rthree");
    const TDocumentRead read = ReadDocumentWithProgress(nullptr, QString::fromStdString(path));
    EXPECT_EQ(read.Outcome, TReadOutcome::roRead);
    EXPECT_EQ(read.Text, u"one\ntwo\nthree\n");
    const TDocumentRead missing = ReadDocumentWithProgress(nullptr, QString::fromStdString(folder.Path("gone.txt")));
    EXPECT_EQ(missing.Outcome, TReadOutcome::roFailed);
    EXPECT_TRUE(missing.Error.contains(QStringLiteral("gone.txt"))) << missing.Error.toStdString();
}
