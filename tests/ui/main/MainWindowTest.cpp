// The main window: options and settings file, COMPARE, panes, layout, identity; the data
// folder's files on a full disk, with planted links, as FIFOs.

#include "support/FileTestSupport.h"
#include "support/Scoped.h"
#include "support/UiTestSupport.h"
#include "ui/ScreenPlacement.h"

#include <QScreen>

#include "core/app/AppIdentity.h"
#include "core/app/IniFile.h"
#include "platform/RunFolder.h"
#include "ui/application.h"

#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

TEST_F(MainWindowTest, OptionsReadFromTheSettingsFile)
{
    struct Case {
        QByteArray file;
        bool ignoreCase, ignoreWhitespace, difference;
    };
    const Case cases[] = {
        {"[Settings]\r\nIgnoreCase=ON\r\nIgnoreWhitespace=ON\r\nAlgorithm=DifferenceAlgorithm\r\n", true, true, true},
        {"\xEF\xBB\xBF[settings]\nignorecase=ON\nALGORITHM=DifferenceAlgorithm\n", true, false, true},
        {"[Settings]\nIgnoreCase=on\nIgnoreWhitespace=1\nAlgorithm=differencealgorithm\n", false, false, false},
        {"[Settings]\nIgnoreCase=\nAlgorithm=DiferenceAlgorithm\n", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        WriteSettings(c.file);
        form.reset();
        EXPECT_EQ(Form().IgnoreCase1->isChecked(), c.ignoreCase);
        EXPECT_EQ(Form().IgnoreWhitespace1->isChecked(), c.ignoreWhitespace);
        EXPECT_EQ(Form().DifferenceAlgorithm1->isChecked(), c.difference);
        EXPECT_EQ(Form().SequenceComparisonAlgorithm1->isChecked(), !c.difference);
    }
}

TEST_F(MainWindowTest, SettingsFileThatIsNotUtf8IsReplaced)
{
    WriteSettings("[Settings]\r\nIgnoreCase=ON\r\nName=caf\xE9\r\n"); // ANSI bytes, no mark
    QStringList notices;
    const testsupport::ScopedValue notice(TAppForm::ShowNotice,
                                          [&](QWidget*, const QString& text) { notices << text; });
    EXPECT_FALSE(Form().IgnoreCase1->isChecked());
    QApplication::processEvents();
    // the user is told, once, which file was replaced
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(dir.filePath(QStringLiteral("settings.ini")))) << notices[0].toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("settings.ini"))));
    Form().IgnoreCase1->trigger();
    EXPECT_EQ(ReadSettings(), QByteArray("\xEF\xBB\xBF[Settings]\r\nIgnoreCase=ON\r\n\r\n"));
}

TEST_F(MainWindowTest, EveryOptionChangeIsWrittenAtOnce)
{
    Form().IgnoreCase1->trigger();
    EXPECT_TRUE(ReadSettings().contains("IgnoreCase=ON"));
    Form().IgnoreCase1->trigger();
    EXPECT_TRUE(ReadSettings().contains("IgnoreCase=OFF"));
    Form().DifferenceAlgorithm1->trigger();
    EXPECT_TRUE(ReadSettings().contains("Algorithm=DifferenceAlgorithm"));
    EXPECT_FALSE(Form().SequenceComparisonAlgorithm1->isChecked());
    QFile::remove(dir.filePath(QStringLiteral("settings.ini")));
    Form().DifferenceAlgorithm1->trigger(); // already checked: written again
    EXPECT_TRUE(ReadSettings().contains("Algorithm=DifferenceAlgorithm"));
    Form().SequenceComparisonAlgorithm1->trigger();
    EXPECT_TRUE(ReadSettings().contains("Algorithm=SequenceComparisonAlgorithm"));
    EXPECT_TRUE(Form().SequenceComparisonAlgorithm1->isChecked());
}

TEST_F(MainWindowTest, TheMenuShowsTheSettingsWhoeverChangesThem)
{
    // one settings object: a change from anywhere shows in the menu, is written at once and is
    // what the next COMPARE takes
    core::CompareSettings& settings = Form().Settings();
    settings.SetIgnoreCase(true);
    settings.SetAlgorithm(textdiff::algND);
    EXPECT_TRUE(Form().IgnoreCase1->isChecked());
    EXPECT_TRUE(Form().DifferenceAlgorithm1->isChecked());
    EXPECT_FALSE(Form().SequenceComparisonAlgorithm1->isChecked());
    EXPECT_TRUE(ReadSettings().contains("IgnoreCase=ON"));
    EXPECT_TRUE(ReadSettings().contains("Algorithm=DifferenceAlgorithm"));
    TFormTextCompare* result = Compare(QStringLiteral("a"), QStringLiteral("A"));
    EXPECT_TRUE(result->CheckBoxIgnoreCase->isChecked());
    EXPECT_EQ(result->ComboBox1->currentIndex(), 1);
    // the menu item goes through the same object
    Form().IgnoreCase1->trigger();
    EXPECT_FALSE(settings.Options().ignoreCase);
    EXPECT_FALSE(Form().IgnoreCase1->isChecked());
    // "Show changes within lines" of a result window too
    result->CheckBoxShowLineChanges->click();
    EXPECT_FALSE(settings.ShowLineChanges());
    EXPECT_TRUE(ReadSettings().contains("ShowLineChanges=OFF"));
    // and the view choices: set here, written at once, what the next result window starts with
    settings.SetViewSettings({true, false, true});
    const QByteArray ini = ReadSettings();
    EXPECT_TRUE(ini.contains("WrapLines=ON")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("HideUnchangedLines=OFF"));
    EXPECT_TRUE(ini.contains("LineChangesByWord=ON"));
    TFormTextCompare* next = Compare(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_TRUE(next->CheckBoxWrapLines->isChecked());
    EXPECT_FALSE(next->CheckBoxHideUnchanged->isChecked());
    EXPECT_TRUE(next->CheckBoxByWord->isChecked());
    EXPECT_EQ(next->Model()->LineChangeUnit(), core::LineChangeUnit::Words);
    // a switch in that window goes back through it
    next->CheckBoxHideUnchanged->click();
    EXPECT_TRUE(settings.ViewSettings().hideUnchanged);
    EXPECT_TRUE(ReadSettings().contains("HideUnchangedLines=ON"));
}

TEST_F(MainWindowTest, IgnoreWhitespaceEmptiesThePanesIgnoreCaseDoesNot)
{
    Form();
    MemoLeft->setPlainText(QStringLiteral("a\nb"));
    MemoRight->setPlainText(QStringLiteral("c"));
    EXPECT_EQ(Form().Label3->text(), QStringLiteral("Lines: 2"));
    Form().IgnoreCase1->trigger();
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("a\nb"));
    Form().IgnoreWhitespace1->trigger();
    EXPECT_TRUE(MemoLeft->toPlainText().isEmpty());
    EXPECT_TRUE(MemoRight->toPlainText().isEmpty());
    EXPECT_EQ(Form().Label3->text(), QStringLiteral("Lines: 0"));
    EXPECT_EQ(Form().Label4->text(), QStringLiteral("Lines: 0"));
}

TEST_F(MainWindowTest, LineCounters)
{
    struct Case {
        QString text;
        QString label;
    };
    QString many;
    for (int i = 0; i < 1234; ++i)
        many += QStringLiteral("x\n");
    const Case cases[] = {{QString(), QStringLiteral("Lines: 0")},
                          {QStringLiteral("a"), QStringLiteral("Lines: 1")},
                          {QStringLiteral("a\n"), QStringLiteral("Lines: 1")},
                          {QStringLiteral("a\n\n"), QStringLiteral("Lines: 2")},
                          {many, QStringLiteral("Lines: 1,234")}};
    Form();
    for (const Case& c : cases) {
        MemoRight->setPlainText(c.text);
        EXPECT_EQ(Form().Label4->text(), c.label) << c.text.size();
    }
}

TEST_F(MainWindowTest, CompareWritesHandOverFilesAndShowsAResultWindow)
{
    TFormTextCompare* result = Compare(QStringLiteral("a\nb\nc"), QStringLiteral("a\nx\nc"));
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isVisible());
    QFile temp1(HandOverPath + QStringLiteral("temp1.txt"));
    ASSERT_TRUE(temp1.open(QIODevice::ReadOnly));
    EXPECT_EQ(temp1.readAll(), QByteArray("\xEF\xBB\xBF"
                                          "a\r\nb\r\nc"));
    EXPECT_EQ(result->StatusPanels[0]->text(), QStringLiteral(" Matches: 2"));
    EXPECT_EQ(result->StatusPanels[1]->text(), QStringLiteral(" Modifies: 1"));
    EXPECT_EQ(result->StatusPanels[2]->text(), QStringLiteral(" Adds: 0"));
    EXPECT_EQ(result->StatusPanels[3]->text(), QStringLiteral(" Deletes: 0"));

    // every COMPARE adds a window; earlier ones stay
    TFormTextCompare* second = Compare(QString(), QString());
    EXPECT_NE(second, result);
    EXPECT_TRUE(second->isVisible());
    QFile temp2(HandOverPath + QStringLiteral("temp2.txt"));
    ASSERT_TRUE(temp2.open(QIODevice::ReadOnly));
    EXPECT_EQ(temp2.readAll(), QByteArray("\xEF\xBB\xBF"));

    // closing the main window removes the hand-over files, and the end of the program their folder
    Form().close();
    EXPECT_FALSE(QFile::exists(HandOverPath + QStringLiteral("temp1.txt")));
    EXPECT_FALSE(QFile::exists(HandOverPath + QStringLiteral("temp2.txt")));
    const QString handOver = HandOverPath;
    form.reset();
    EXPECT_FALSE(QFileInfo::exists(handOver));
}

TEST_F(MainWindowTest, EachCopyHandsOverThroughAPrivateFolderOfItsOwn)
{
    // every copy started from one program folder used to write and read the same temp1.txt and
    // temp2.txt: six copies at once compared each other's texts
    const mode_t oldMask = ::umask(022);
    platform::RunFolder other; // a copy that runs already
    ASSERT_EQ(other.Create(QFile::encodeName(dir.path()).toStdString()), 0);
    QFile otherFile(QString::fromStdString(other.Path()) + QStringLiteral("temp1.txt"));
    ASSERT_TRUE(otherFile.open(QIODevice::WriteOnly));
    otherFile.write("its own");
    otherFile.close();
    Form();
    EXPECT_TRUE(HandOverPath.startsWith(dir.path() + QStringLiteral("/run-"))) << HandOverPath.toStdString();
    EXPECT_TRUE(HandOverPath.endsWith(u'/'));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(HandOverPath).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u); // nobody else reads the texts compared
    TFormTextCompare* result = Compare(QStringLiteral("mine\n"), QStringLiteral("mine\n"));
    for (const char* name : {"temp1.txt", "temp2.txt"}) {
        ASSERT_EQ(::stat(QFile::encodeName(HandOverPath + QLatin1String(name)).constData(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
    // another copy's files, where all copies used to keep them, are not read
    WriteFile(QStringLiteral("temp1.txt"), "another copy's text\r\n");
    WriteFile(QStringLiteral("temp2.txt"), "and its other text\r\n");
    result = Compare(QStringLiteral("mine\n"), QStringLiteral("mine\n"));
    EXPECT_EQ(result->StatusPanels[0]->text(), QStringLiteral(" Matches: 1"));
    EXPECT_EQ(result->StatusPanels[1]->text(), QStringLiteral(" Modifies: 0"));
    // another copy running from the same folder has its own, and the start of this one left it
    EXPECT_NE(QFile::encodeName(HandOverPath).toStdString(), other.Path());
    EXPECT_EQ(Bytes(QString::fromStdString(other.Path()) + QStringLiteral("temp1.txt")), QByteArray("its own"));
    ::umask(oldMask);
}

TEST_F(MainWindowTest, CompareTakesTheMenuOptions)
{
    Form().IgnoreCase1->trigger();
    Form().DifferenceAlgorithm1->trigger();
    TFormTextCompare* result = Compare(QStringLiteral("a"), QStringLiteral("A\nA"));
    EXPECT_TRUE(result->CheckBoxIgnoreCase->isChecked());
    EXPECT_FALSE(result->CheckBoxIgnoreWhiteSpace->isChecked());
    EXPECT_EQ(result->ComboBox1->currentIndex(), 1);
    EXPECT_EQ(result->DiffAlgorithm(), textdiff::algND);
    ASSERT_EQ(static_cast<int>(result->Comparison().Records().size()), 2);
    EXPECT_EQ(result->Comparison().Records()[0].Kind, textdiff::ckAdd); // the difference engine matches the suffix
    EXPECT_EQ(result->Comparison().Records()[1].Kind, textdiff::ckNone);
}

TEST_F(MainWindowTest, EscapeOnAButtonCompares)
{
    Form().Button7->setFocus();
    QTest::keyClick(Form().Button7, Qt::Key_Escape);
    EXPECT_NE(Form().FormTextCompare(), nullptr);
    MemoLeft->setFocus();
    TFormTextCompare* before = Form().FormTextCompare();
    QTest::keyClick(MemoLeft, Qt::Key_Escape); // the panes keep Esc
    EXPECT_EQ(Form().FormTextCompare(), before);
}

TEST_F(MainWindowTest, ResizeMakesTheColumnsEqualAgain)
{
    Form().resize(600, 500);
    QApplication::processEvents();
    Form().Splitter1->setSizes({150, 447});
    Form().resize(700, 500);
    QApplication::processEvents();
    const QList<int> sizes = Form().Splitter1->sizes();
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);
    EXPECT_EQ(Form().ButtonLoad1->width(), (Form().Panel1->width() - 6) / 2);
    EXPECT_EQ(Form().ButtonLoad2->width(), (Form().Panel2->width() - 6) / 2);
    EXPECT_GT(Form().ButtonLoad1->width(), 100);
    // the Paste button starts after the Load button
    EXPECT_GE(Form().Button7->x(), Form().ButtonLoad1->geometry().right());
}

TEST_F(MainWindowTest, ShrinksAgainAfterGrowing)
{
    // a large size (a maximized window) must not become the minimum of the restored one
    Form().resize(1400, 700);
    QApplication::processEvents();
    Form().resize(300, 500);
    QApplication::processEvents();
    EXPECT_LT(Form().minimumSizeHint().width(), 300);
    EXPECT_EQ(Form().width(), 300);
    EXPECT_EQ(Form().ButtonLoad1->width(), (Form().Panel1->width() - 6) / 2);
}

TEST_F(MainWindowTest, WindowsFitTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget big;
    big.resize(area.width() + 500, area.height() + 300);
    PlaceOnScreen(big);
    EXPECT_TRUE(area.contains(big.frameGeometry())) << big.frameGeometry().width();
    EXPECT_TRUE(area.contains(Form().frameGeometry()));
}

TEST_F(MainWindowTest, TabLeavesAPaneAndCtrlTabTypesATab)
{
    Form();
    MemoLeft->setPlainText(QStringLiteral("ab"));
    MemoLeft->setFocus();
    QTest::keyClick(MemoLeft, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("\tab"));
    QTest::keyClick(MemoLeft, Qt::Key_Tab);
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("\tab"));
    EXPECT_NE(QApplication::focusWidget(), MemoLeft);
}

TEST_F(MainWindowTest, IdentityFromTheVersionRecord)
{
    Form();
    EXPECT_EQ(CompanyName, QStringLiteral("QUILLON"));
    EXPECT_EQ(ProductName, QStringLiteral("Velquist"));
    EXPECT_EQ(AppVersion, QStringLiteral("1.3"));
    EXPECT_EQ(AppTitle, QStringLiteral("QUILLON - Velquist"));
    EXPECT_EQ(Form().windowTitle(), AppTitle);
    EXPECT_EQ(AppDataPath, dir.path() + u'/');
}

TEST(Identity, VersionRecordAndItsAbsence)
{
    const core::TEXEVersionData v = core::GetEXEVersionData(QApplication::applicationFilePath());
    EXPECT_EQ(v.CompanyName, QStringLiteral("QUILLON"));
    EXPECT_EQ(v.ProductName, QStringLiteral("Velquist"));
    EXPECT_EQ(v.FixedFileVersion, (std::array<int, 4>{1, 3, 0, 0}));
    EXPECT_TRUE(v.SpecialBuild.isEmpty());
    for (const QString& file : {QStringLiteral("/bin/sh"), QStringLiteral("/nonexistent/program")}) {
        try {
            core::GetEXEVersionData(file);
            ADD_FAILURE() << "no error for " << file.toStdString();
        } catch (const core::VersionInfoError& e) {
            EXPECT_NE(std::string(e.what()).find(file.toStdString()), std::string::npos);
        }
    }
}

TEST(Identity, DataFolderChoice)
{
    QTemporaryDir program, home;
    // writable: the program folder itself
    EXPECT_EQ(
        core::ChooseAppDataPath(program.path(), home.path(), QStringLiteral("QUILLON"), QStringLiteral("Velquist")),
        program.path() + u'/');
    EXPECT_FALSE(QFile::exists(program.filePath(QStringLiteral("chk.tmp"))));
    // a leftover chk.tmp (of a copy that died) decides nothing
    QFile leftover(program.filePath(QStringLiteral("chk.tmp")));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    EXPECT_EQ(
        core::ChooseAppDataPath(program.path(), home.path(), QStringLiteral("QUILLON"), QStringLiteral("Velquist")),
        program.path() + u'/');
    const QString expected = home.path() + QStringLiteral("/QUILLON/Velquist/");
    // a folder that cannot take files
    EXPECT_EQ(core::ChooseAppDataPath(QStringLiteral("/nonexistent/folder"), home.path(), QStringLiteral("QUILLON"),
                                      QStringLiteral("Velquist")),
              expected);
    // none given (an installed program): the user's folder, also for root, who could write to "/"
    EXPECT_EQ(core::ChooseAppDataPath(QString(), home.path(), QStringLiteral("QUILLON"), QStringLiteral("Velquist")),
              expected);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/chk.tmp")));
    // a folder that everybody may write to is not ours
    QTemporaryDir open;
    QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    EXPECT_EQ(core::ChooseAppDataPath(open.path(), home.path(), QStringLiteral("QUILLON"), QStringLiteral("Velquist")),
              expected);
    EXPECT_TRUE(QDir(expected).exists());
    // every missing folder on the way is made
    const QString fresh = home.path() + QStringLiteral("/fresh/.local/share");
    EXPECT_EQ(core::ChooseAppDataPath(QStringLiteral("/nonexistent/folder"), fresh, QStringLiteral("QUILLON"),
                                      QStringLiteral("Velquist")),
              fresh + QStringLiteral("/QUILLON/Velquist/"));
    EXPECT_TRUE(QDir(fresh + QStringLiteral("/QUILLON/Velquist")).exists());
}

TEST(Identity, OnlineHelpAddress)
{
    EXPECT_EQ(core::OnlineHelpAddress(QStringLiteral("example.org"), QStringLiteral("Velquist")),
              QStringLiteral("http://example.org/help/velquist/"));
    EXPECT_EQ(core::OnlineHelpAddress(QStringLiteral("h"), QStringLiteral("Text Tool Ä")),
              QStringLiteral("http://h/help/text-tool-Ä/"));
}

TEST(GeneralErrorHandler, ShowsTheMessageAndGoesOn)
{
    class Thrower : public QObject {
    public:
        bool event(QEvent*) override { throw std::runtime_error("disk full"); }
    };
    QString shown;
    const testsupport::ScopedValue sink(TApplication::ExceptionSink, [&](const QString& m) { shown = m; });
    Thrower t;
    QEvent e(QEvent::User);
    EXPECT_FALSE(QApplication::sendEvent(&t, &e));
    EXPECT_EQ(shown, QStringLiteral("disk full"));
}

namespace {

// Runs an action the way the user's click does, through the event loop, and returns what the
// general error handler showed (empty when nothing).
template <class Action> QString Shown(Action action)
{
    QString shown;
    const testsupport::ScopedValue sink(TApplication::ExceptionSink, [&](const QString& m) { shown = m; });
    QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
    QApplication::processEvents();
    return shown;
}

} // namespace

TEST_F(MainWindowTest, AFullDiskIsReportedAndLosesNothing)
{
    WriteSettings("[Settings]\r\nIgnoreCase=OFF\r\n");
    Compare(QStringLiteral("earlier"), QStringLiteral("text"));
    const QString settings = dir.filePath(QStringLiteral("settings.ini"));
    const QString temp1 = HandOverPath + QStringLiteral("temp1.txt");
    MemoLeft->setPlainText(QString(5000, u'x'));
    {
        testsupport::FileSizeLimit full(10);
        const QString option = Shown([&] { Form().IgnoreCase1->trigger(); });
        EXPECT_TRUE(option.contains(settings)) << option.toStdString();
        const QString compare = Shown([&] { Form().ButtonCompare->click(); });
        EXPECT_TRUE(compare.contains(temp1)) << compare.toStdString();
    }
    EXPECT_EQ(ReadSettings(), QByteArray("[Settings]\r\nIgnoreCase=OFF\r\n"));
    EXPECT_TRUE(Form().IgnoreCase1->isChecked()); // the check mark stays toggled
    EXPECT_EQ(Bytes(temp1), QByteArray("\xEF\xBB\xBF"
                                       "earlier"));
    ASSERT_NE(Form().FormTextCompare(), nullptr);
    EXPECT_FALSE(Form().FormTextCompare()->isVisible()); // created, not shown
}

TEST_F(MainWindowTest, LinksInTheDataFolderAreNeitherReadNorFollowed)
{
    QTemporaryDir other;
    const QString victimSettings = other.filePath(QStringLiteral("settings.ini"));
    const QString victimText = other.filePath(QStringLiteral("notes.txt"));
    for (const auto& [path, bytes] : {std::pair{victimSettings, QByteArray("[Settings]\r\nIgnoreCase=ON\r\n")},
                                      std::pair{victimText, QByteArray("someone else's notes")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ASSERT_TRUE(QFile::link(victimSettings, dir.filePath(QStringLiteral("settings.ini"))));
    EXPECT_FALSE(Form().IgnoreCase1->isChecked()); // not read through the link
    ASSERT_TRUE(QFile::link(victimText, HandOverPath + QStringLiteral("temp1.txt")));
    ASSERT_TRUE(QFile::link(victimText, HandOverPath + QStringLiteral("temp2.txt")));
    Form().IgnoreWhitespace1->trigger();
    TFormTextCompare* result = Compare(QStringLiteral("a\nb"), QStringLiteral("a\nc"));
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(result->StatusPanels[1]->text(), QStringLiteral(" Modifies: 1"));

    EXPECT_EQ(Bytes(victimSettings), QByteArray("[Settings]\r\nIgnoreCase=ON\r\n"));
    EXPECT_EQ(Bytes(victimText), QByteArray("someone else's notes"));
    EXPECT_FALSE(QFileInfo(dir.filePath(QStringLiteral("settings.ini"))).isSymLink());
    for (const char* name : {"temp1.txt", "temp2.txt"})
        EXPECT_FALSE(QFileInfo(HandOverPath + QLatin1String(name)).isSymLink()) << name;
    EXPECT_EQ(Bytes(HandOverPath + QStringLiteral("temp2.txt")), QByteArray("\xEF\xBB\xBF"
                                                                            "a\r\nc"));
}

TEST_F(MainWindowTest, ASettingsFileThatIsNoRegularFileDoesNotStopTheStart)
{
    const QString settings = dir.filePath(QStringLiteral("settings.ini"));
    for (const char* kind : {"fifo", "link to /dev/zero"}) {
        SCOPED_TRACE(kind);
        form.reset();
        QFile::remove(settings);
        if (kind[0] == 'f')
            ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), settings));
        EXPECT_FALSE(Form().IgnoreCase1->isChecked()); // started, with the defaults
        Form().IgnoreCase1->trigger();
        EXPECT_TRUE(QFileInfo(settings).isFile() && !QFileInfo(settings).isSymLink());
        EXPECT_EQ(ReadSettings(), QByteArray("\xEF\xBB\xBF[Settings]\r\nIgnoreCase=ON\r\n\r\n"));
    }
}

TEST_F(MainWindowTest, AnInstalledProgramKeepsItsDataInAFreshHome)
{
    // the program folder is not ours (everybody may write to it) and ~/.local/share is missing
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    QTemporaryDir home;
    const testsupport::ScopedEnv homeVariable("HOME", home.path().toLocal8Bit().toStdString());
    const testsupport::ScopedEnv dataVariable("XDG_DATA_HOME", std::nullopt);
    const QString data = home.path() + QStringLiteral("/.local/share/QUILLON/Velquist/");
    Form();
    EXPECT_EQ(AppDataPath, data);
    TFormTextCompare* result = Compare(QStringLiteral("x"), QStringLiteral("x"));
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(result->StatusPanels[0]->text(), QStringLiteral(" Matches: 1"));
    Form().IgnoreCase1->trigger();
    EXPECT_TRUE(Bytes(data + QStringLiteral("settings.ini")).contains("IgnoreCase=ON"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("temp1.txt"))));
}

TEST(SettingsFile, ManySectionsAndKeys)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("settings.ini"));
    QByteArray text = "[Settings]\r\n";
    for (int i = 0; i < 50000; ++i)
        text += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    text += "[Other]\r\nkey7=other\r\n[SETTINGS]\r\nKEY7=last\r\n";
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    core::IniFile ini(name);
    EXPECT_EQ(ini.ReadString(QStringLiteral("settings"), QStringLiteral("key49999")), QStringLiteral("49999"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("Key7")), QStringLiteral("last"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("other"), QStringLiteral("KEY7")), QStringLiteral("other"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("Key50000"), QStringLiteral("none")),
              QStringLiteral("none"));
    ini.WriteString(QStringLiteral("new"), QStringLiteral("A"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("NEW"), QStringLiteral("a"), QStringLiteral("2"));
    ini.UpdateFile();
    // written back in the order read, the first spelling of each name kept
    const QByteArray written = MainWindowTest::Bytes(name);
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF[Settings]\r\nKey0=0\r\nKey1=1\r\n"));
    EXPECT_TRUE(written.contains("Key7=last\r\n"));
    EXPECT_TRUE(written.endsWith("[Other]\r\nkey7=other\r\n\r\n[new]\r\nA=2\r\n\r\n"));
}

TEST_F(MainWindowTest, AHandOverFolderReplacedSinceTheStartIsNotUsed)
{
    // another user of a shared program folder swaps this copy's run folder for a link to one of
    // theirs, holding texts of their choice: COMPARE neither writes nor reads there
    Form();
    const QString ours = HandOverPath;
    ASSERT_TRUE(ours.startsWith(dir.path() + QStringLiteral("/run-")));
    const QString moved = dir.filePath(QStringLiteral("moved-away"));
    const QString theirs = dir.filePath(QStringLiteral("theirs"));
    ASSERT_TRUE(QDir().mkdir(theirs));
    WriteFile(QStringLiteral("theirs/temp1.txt"), "planted\r\n");
    WriteFile(QStringLiteral("theirs/temp2.txt"), "planted\r\n");
    ASSERT_EQ(::rename(QFile::encodeName(ours.chopped(1)).constData(), QFile::encodeName(moved).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(theirs).constData(), QFile::encodeName(ours.chopped(1)).constData()), 0);
    MemoLeft->setPlainText(QStringLiteral("mine\n"));
    MemoRight->setPlainText(QStringLiteral("also mine\n"));
    const QString shown = Shown([this] { Form().ButtonCompare->click(); });
    EXPECT_TRUE(shown.contains(QStringLiteral("no longer this program's own"))) << shown.toStdString();
    EXPECT_EQ(Form().FormTextCompare(), nullptr);
    EXPECT_EQ(Bytes(theirs + QStringLiteral("/temp1.txt")), QByteArray("planted\r\n"));
    ::unlink(QFile::encodeName(ours.chopped(1)).constData());
    ::rename(QFile::encodeName(moved).constData(), QFile::encodeName(ours.chopped(1)).constData());
}
