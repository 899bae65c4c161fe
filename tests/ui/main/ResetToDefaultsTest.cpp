// Settings > Reset to Defaults: the translated question, then settings gone and a restart.

#include "support/MessageBoxAnswer.h"
#include "support/UiTestSupport.h"

#include "core/app/Translation.h"
#include "platform/ProgramStart.h"

#include <QAction>
#include <QDir>

using namespace testsupport;

namespace {

// Runs the program's event loop and triggers the command from it; returns the loop's exit code
// once the command ends it.
int RunFromTheEventLoop(QAction* command)
{
    QTimer::singleShot(0, command, &QAction::trigger);
    QTimer hang; // ends the loop only when the command never does
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QApplication::exit(99); });
    hang.start(30000);
    return QApplication::exec();
}

class ResetToDefaultsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        platform::SetProgramStarter([this](const std::string& file) {
            started << QString::fromStdString(file);
            return true;
        });
    }
    void TearDown() override
    {
        platform::SetProgramStarter({});
        core::LoadLanguageFrom(QString(), 0);
    }
    // a language whose identifier is 1031, loaded after the main window made its own choice
    void LoadGerman(const QByteArray& file)
    {
        QDir(dir.path()).mkdir(QStringLiteral("Languages"));
        const QString languages = dir.filePath(QStringLiteral("Languages"));
        QFile csv(languages + QStringLiteral("/LanguageCodes.csv"));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("1031,Test.lang.txt\n");
        csv.close();
        QFile lang(languages + QStringLiteral("/Test.lang.txt"));
        ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
        lang.write(file);
        lang.close();
        core::LoadLanguageFrom(languages, 1031);
        ASSERT_FALSE(core::LanguageFilePath().isEmpty());
    }
    QStringList started;
};

} // namespace

TEST_F(ResetToDefaultsTest, TheMainWindowLoadsTheLanguageBesideTheProgram)
{
    core::LoadLanguageFrom(QString(), 0); // no language loaded before the window comes up
    ASSERT_TRUE(core::LanguagesPath().isEmpty());
    Form();
    EXPECT_EQ(core::LanguagesPath(), QApplication::applicationDirPath() + QStringLiteral("/Languages"));
}

TEST_F(ResetToDefaultsTest, AskedInEnglishWithoutALanguage)
{
    Seen seen;
    AnswerNextDialog(QMessageBox::No, seen);
    Form().ResettoDefaults1->trigger();
    EXPECT_EQ(seen.title, QStringLiteral("Confirmation"));
    EXPECT_EQ(seen.text, QStringLiteral("Restart Application?"));
    EXPECT_EQ(seen.buttons, QStringList({"Yes", "No"}));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
}

TEST_F(ResetToDefaultsTest, AskedInTheLoadedLanguage)
{
    Form();
    LoadGerman("{Restart Application?}Anwendung neu starten?\n{Yes}Ja\n{No}Nein\n{Confirmation}Bestätigung\n");
    Seen seen;
    AnswerNextDialog(QMessageBox::No, seen);
    Form().ResettoDefaults1->trigger();
    EXPECT_EQ(seen.title, QStringLiteral("Bestätigung"));
    EXPECT_EQ(seen.text, QStringLiteral("Anwendung neu starten?"));
    EXPECT_EQ(seen.buttons, QStringList({"Ja", "Nein"}));
}

TEST_F(ResetToDefaultsTest, NoOrEscapeChangesNothing)
{
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::NoButton}) {
        WriteSettings("[Settings]\r\nIgnoreCase=ON\r\n");
        form.reset();
        Seen seen;
        AnswerNextDialog(answer, seen);
        Form().ResettoDefaults1->trigger();
        QApplication::processEvents();
        EXPECT_EQ(seen.buttons.size(), 2);
        EXPECT_EQ(ReadSettings(), QByteArray("[Settings]\r\nIgnoreCase=ON\r\n"));
        EXPECT_TRUE(started.isEmpty());
        EXPECT_TRUE(Form().isVisible());
        EXPECT_TRUE(Form().IgnoreCase1->isChecked());
    }
}

TEST_F(ResetToDefaultsTest, YesDeletesTheSettingsRestartsAndTerminates)
{
    WriteSettings("[Settings]\r\nIgnoreCase=ON\r\nAlgorithm=DifferenceAlgorithm\r\n");
    Compare(QStringLiteral("a"), QStringLiteral("b")); // leaves the hand-over files
    ASSERT_TRUE(Form().IgnoreCase1->isChecked());

    Seen seen;
    AnswerNextDialog(QMessageBox::Yes, seen);
    EXPECT_EQ(RunFromTheEventLoop(Form().ResettoDefaults1), 0); // the command ended the program's loop

    EXPECT_EQ(seen.buttons, QStringList({"Yes", "No"}));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("settings.ini"))));
    EXPECT_EQ(started, QStringList{QApplication::applicationFilePath()});
    EXPECT_TRUE(QFile::exists(HandOverPath + QStringLiteral("temp1.txt"))); // no close handler on this path
    EXPECT_TRUE(QFile::exists(HandOverPath + QStringLiteral("temp2.txt")));

    // the restarted program comes up with the defaults
    form.reset();
    EXPECT_FALSE(Form().IgnoreCase1->isChecked());
    EXPECT_TRUE(Form().SequenceComparisonAlgorithm1->isChecked());
}

// File > Exit and Reset to Defaults end the program at once, also while a comparison runs
// (held on its worker here, so that it cannot end by itself): the run is cancelled.
TEST_F(ResetToDefaultsTest, ExitAndResetEndAtOnceWhileComparing)
{
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        form.reset();
        started.clear();
        HeldRuns held;
        Form();
        MemoLeft->setPlainText(QStringLiteral("a"));
        MemoRight->setPlainText(QStringLiteral("b"));
        Form().ButtonCompare->click();
        TFormTextCompare* w = Form().FormTextCompare();
        ASSERT_TRUE(w->Comparing());
        Seen seen;
        if (reset)
            AnswerNextDialog(QMessageBox::Yes, seen);
        EXPECT_EQ(RunFromTheEventLoop(reset ? Form().ResettoDefaults1 : Form().Exit1), 0);
        EXPECT_EQ(started.size(), reset ? 1 : 0);
        EXPECT_TRUE(w->Comparing()); // still held: nobody waited for it
        held.Release();
        WaitForComparison(w);
        EXPECT_FALSE(w->Comparison().Compared()); // cancelled
    }
}

TEST_F(ResetToDefaultsTest, YesWithoutASettingsFileStillRestarts)
{
    Form();
    Seen seen;
    AnswerNextDialog(QMessageBox::Yes, seen);
    EXPECT_EQ(RunFromTheEventLoop(Form().ResettoDefaults1), 0);
    EXPECT_EQ(started.size(), 1);
}
