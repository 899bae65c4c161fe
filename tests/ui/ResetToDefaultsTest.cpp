// The captioned message dialog and Settings > Reset to Defaults.

#include "UiTestSupport.h"

#include "core/Translation.h"
#include "platform/ProgramStart.h"
#include "ui/dialogs/CaptionedDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

namespace {

// What a message dialog showed.
struct Seen {
    QString title, text;
    QStringList buttons; // Yes, No, OK, Cancel, as far as present
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// The captions of the Yes, No, OK and Cancel buttons, as far as the dialog has them.
QStringList Captions(const QMessageBox& box)
{
    QStringList captions;
    for (const QMessageBox::StandardButton which :
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
        if (const QAbstractButton* b = box.button(which))
            captions << b->text();
    return captions;
}

// Once the next message dialog is shown, notes what it shows and closes it with the button
// `which` (NoButton: with Esc).
void AnswerNextDialog(QMessageBox::StandardButton which, Seen& seen)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, which, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = Captions(*box);
        if (which == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(which)->click();
    });
    poll->start();
}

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

QString StandardText(QMessageBox::StandardButton which)
{
    QMessageBox plain;
    return plain.addButton(which)->text();
}

} // namespace

TEST(CaptionedDialog, CaptionsGoToTheButtonsInOrder)
{
    struct Case {
        QMessageBox::StandardButtons buttons;
        QStringList captions;
        QStringList expected;
    };
    const Case cases[] = {
        {QMessageBox::Yes | QMessageBox::No, {"Ja", "Nein"}, {"Ja", "Nein"}},
        {QMessageBox::No | QMessageBox::Yes, {"Ja"}, {"Ja", StandardText(QMessageBox::No)}},
        {QMessageBox::Ok | QMessageBox::Cancel, {"A", "B", "C"}, {"A", "B"}},
        {QMessageBox::Cancel | QMessageBox::Ok | QMessageBox::No, {"1", "2", "3"}, {"1", "2", "3"}},
        {QMessageBox::Yes | QMessageBox::No, {}, {StandardText(QMessageBox::Yes), StandardText(QMessageBox::No)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captions.join(u',').toStdString());
        const auto box = CreateCaptionedDialog(QStringLiteral("Message"), TMsgDlgType::mtConfirmation, c.buttons,
                                               c.captions, QStringLiteral("Title"));
        EXPECT_EQ(Captions(*box), c.expected);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Title"));
        EXPECT_EQ(box->text(), QStringLiteral("Message"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
    }
    // the third button held is the OK button
    const auto box = CreateCaptionedDialog({}, TMsgDlgType::mtError,
                                           QMessageBox::Ok | QMessageBox::No | QMessageBox::Yes, {"y", "n", "o"}, {});
    EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QStringLiteral("o"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
}

TEST(CaptionedDialog, ReturnsTheButtonThatClosedIt)
{
    const std::pair<QMessageBox::StandardButton, QMessageBox::StandardButton> cases[] = {
        {QMessageBox::Yes, QMessageBox::Yes},
        {QMessageBox::No, QMessageBox::No},
        {QMessageBox::NoButton, QMessageBox::No}, // Esc
    };
    for (const auto& [click, result] : cases) {
        Seen seen;
        AnswerNextDialog(click, seen);
        EXPECT_EQ(ShowCaptionedDialog(QStringLiteral("Sure?"), TMsgDlgType::mtConfirmation,
                                      QMessageBox::Yes | QMessageBox::No, {"Ja", "Nein"}, QStringLiteral("Frage")),
                  result);
        EXPECT_EQ(seen.buttons, QStringList({"Ja", "Nein"}));
    }
}

namespace {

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
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("temp1.txt")))); // no close handler on this path
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("temp2.txt"))));

    // the restarted program comes up with the defaults
    form.reset();
    EXPECT_FALSE(Form().IgnoreCase1->isChecked());
    EXPECT_TRUE(Form().SequenceComparisonAlgorithm1->isChecked());
}

TEST_F(ResetToDefaultsTest, YesWithoutASettingsFileStillRestarts)
{
    Form();
    Seen seen;
    AnswerNextDialog(QMessageBox::Yes, seen);
    EXPECT_EQ(RunFromTheEventLoop(Form().ResettoDefaults1), 0);
    EXPECT_EQ(started.size(), 1);
}
