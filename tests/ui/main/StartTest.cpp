// Starting the program with files: what lands in the panes, the error box, the answers that need
// no window, and git's difftool.

#include "core/app/BuildSettings.h"
#include "support/Scoped.h"
#include "support/UiTestSupport.h"
#include "ui/application.h"

#include <QDir>
#include <QLabel>
#include <QProcess>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Ran {
    int status = -1;
    QString out, err;
};

Ran RunProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
               const QString& folder = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Ran ran;
    if (!process.waitForFinished(120000)) { // a stuck program must not hang the suite
        process.kill();
        process.waitForFinished();
        ran.err = QStringLiteral("did not end");
        return ran;
    }
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    ran.err = QString::fromLocal8Bit(process.readAllStandardError());
    return ran;
}

} // namespace

class StartTest : public MainWindowTest {
protected:
    testsupport::ScopedValue<decltype(TApplication::ExceptionSink)> keepSink{TApplication::ExceptionSink};
};

TEST_F(StartTest, NoneOneOrTwoFiles)
{
    const QString a = WriteFile(QStringLiteral("a.txt"), "one\r\ntwo\r\n"),
                  b = WriteFile(QStringLiteral("b.txt"), "one\n2");
    struct Case {
        QStringList files;
        const char *left, *right;
        bool compared;
    };
    const Case cases[] = {
        {{}, "", "", false},
        {{a}, "one\ntwo\n", "", false}, // one file fills Text #1
        {{a, b}, "one\ntwo\n", "one\n2\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.size());
        form.reset();
        Form().OpenFiles(c.files);
        EXPECT_EQ(MemoLeft->toPlainText(), QString::fromUtf8(c.left));
        EXPECT_EQ(MemoRight->toPlainText(), QString::fromUtf8(c.right));
        TFormTextCompare* result = Form().FormTextCompare();
        ASSERT_EQ(result != nullptr, c.compared);
        WaitForComparison(result);
        if (result) {
            EXPECT_TRUE(result->isVisible());
            EXPECT_EQ(result->StatusPanels[1]->text(), QStringLiteral(" Modifies: 1"));
        }
    }
}

TEST_F(StartTest, AnUnreadableFileIsShownInTheErrorBoxAndTheOtherPaneKept)
{
    const QString good = WriteFile(QStringLiteral("good.txt"), "kept\n");
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    for (const bool missingFirst : {true, false}) {
        SCOPED_TRACE(missingFirst);
        form.reset();
        QStringList shown;
        TApplication::ExceptionSink = [&](const QString& m) { shown << m; };
        Form().OpenFiles(missingFirst ? QStringList{missing, good} : QStringList{good, missing});
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(missing)) << shown[0].toStdString();
        EXPECT_EQ((missingFirst ? MemoRight : static_cast<TTextPane*>(MemoLeft))->toPlainText(),
                  QStringLiteral("kept\n"));
        EXPECT_TRUE((missingFirst ? static_cast<TTextPane*>(MemoLeft) : MemoRight)->toPlainText().isEmpty());
        EXPECT_EQ(Form().FormTextCompare(), nullptr); // nothing compared
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// --help, --version and a wrong command line answer before any window is made: they work with
// no display at all.
TEST_F(StartTest, AnswersWithoutADisplay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const QString program = QStringLiteral(VELQUIST_PROGRAM);

    const Ran help = RunProcess(program, {QStringLiteral("--help")}, environment);
    EXPECT_EQ(help.status, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: velquist [FILE1 [FILE2]]\n")));
    EXPECT_TRUE(help.err.isEmpty());

    const Ran version = RunProcess(program, {QStringLiteral("--version")}, environment);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, QStringLiteral("velquist (Velquist) ") + QString::fromLatin1(core::ProgramVersion) + u'\n');

    const Ran three = RunProcess(program, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, environment);
    EXPECT_EQ(three.status, 2);
    EXPECT_TRUE(three.out.isEmpty());
    EXPECT_TRUE(three.err.startsWith(QStringLiteral("velquist: at most two files can be compared")))
        << three.err.toStdString();
}

// The two lines of git configuration the README gives, with the probe in velquist's place: git
// starts it once for each changed file, with the old and the new text.
TEST_F(StartTest, GitDifftoolOpensEachChangedPair)
{
    const testsupport::TempDir home;
    const QString repo = QString::fromStdString(home.Path("repo"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_CONFIG", "GIT_CONFIG_GLOBAL"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.Root().string()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(home.Path(".config")));
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto git = [&](const QStringList& arguments) {
        const Ran ran = RunProcess(QStringLiteral("git"), arguments, environment, repo);
        EXPECT_EQ(ran.status, 0) << arguments.join(u' ').toStdString() << ": " << ran.err.toStdString();
        return ran;
    };
    home.Write("repo/a.txt", "one\ntwo\nthree\n");
    home.Write("repo/b.txt", "alpha\n");
    home.Write("repo/same.txt", "unchanged\n");
    git({QStringLiteral("init"), QStringLiteral("-q")});
    git({QStringLiteral("add"), QStringLiteral(".")});
    git({QStringLiteral("-c"), QStringLiteral("user.name=Test"), QStringLiteral("-c"),
         QStringLiteral("user.email=test@example.com"), QStringLiteral("commit"), QStringLiteral("-q"),
         QStringLiteral("-m"), QStringLiteral("start")});
    home.Write("repo/a.txt", "one\n2\nthree\n");
    home.Write("repo/b.txt", "alpha\nbeta\n");

    // git config --global difftool.velquist.cmd 'velquist "$LOCAL" "$REMOTE"'
    // git config --global difftool.prompt false
    const QString program = QStringLiteral("\"%1\"").arg(QStringLiteral(VELQUIST_START_PROBE));
    git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("difftool.velquist.cmd"),
         program + QStringLiteral(" \"$LOCAL\" \"$REMOTE\"")});
    git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("difftool.prompt"),
         QStringLiteral("false")});

    const Ran diff = git({QStringLiteral("difftool"), QStringLiteral("-t"), QStringLiteral("velquist")});
    EXPECT_EQ(diff.out, QStringLiteral("Text #1 (3 lines):\none\ntwo\nthree\n"
                                       "Text #2 (3 lines):\none\n2\nthree\n"
                                       "Compared: Matches: 2 Modifies: 1 Adds: 0 Deletes: 0\n"
                                       "Text #1 (1 lines):\nalpha\n"
                                       "Text #2 (2 lines):\nalpha\nbeta\n"
                                       "Compared: Matches: 1 Modifies: 0 Adds: 1 Deletes: 0\n"));
}

// Three files from a file manager: nobody sees a terminal, so the error shows in a box as well.
TEST_F(StartTest, AWrongCommandLineIsShownInABoxWithADisplay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Ran three = RunProcess(QStringLiteral(VELQUIST_START_PROBE),
                                 {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, environment);
    EXPECT_EQ(three.status, 2);
    EXPECT_TRUE(three.err.startsWith(QStringLiteral("velquist: at most two files can be compared")))
        << three.err.toStdString();
    // the probe prints what the error box shows
    EXPECT_TRUE(three.out.startsWith(QStringLiteral("error box: velquist: at most two files can be compared")))
        << three.out.toStdString();
}

// Six copies started at once from one program folder, each with its own pair of files: two of
// them used to compare the texts of another copy, all six sharing temp1.txt and temp2.txt. (The
// copies' timing is not forced here, so the old fault does not show every time; that each copy
// has a folder of its own is checked in MainWindowTest.EachCopyHandsOverThroughAPrivateFolderOfItsOwn.)
TEST_F(StartTest, CopiesStartedAtOnceEachCompareTheirOwnFiles)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VELQUIST_PROBE_FOLDER"), dir.path());
    constexpr int Copies = 6;
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int i = 0; i < Copies; ++i) {
        // copy i: i + 1 lines alike, then one line that differs; large enough that the writing
        // and reading of the copies overlap
        QByteArray left, right;
        for (int line = 0; line < 20000 * (i + 1); ++line)
            left += "line " + QByteArray::number(line) + '\n';
        right = left + "copy " + QByteArray::number(i) + '\n';
        const QString a = WriteFile(QStringLiteral("a%1.txt").arg(i), left);
        const QString b = WriteFile(QStringLiteral("b%1.txt").arg(i), right);
        auto& process = copies.emplace_back(std::make_unique<QProcess>());
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(VELQUIST_START_PROBE), {a, b});
    }
    for (int i = 0; i < Copies; ++i) {
        SCOPED_TRACE(i);
        QProcess& process = *copies[static_cast<std::size_t>(i)];
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString counts =
            QStringLiteral("Compared: Matches: %1 Modifies: 0 Adds: 1 Deletes: 0\n").arg(20000 * (i + 1));
        EXPECT_TRUE(out.endsWith(counts)) << out.right(200).toStdString();
    }
    // every copy removed its folder at its end
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("run-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// A file name that is not UTF-8 opens the file of that name.
TEST_F(StartTest, AFileNameThatIsNotUtf8IsOpened)
{
    const testsupport::TempDir files;
    files.Write("caf\xE9.txt", "one\n");
    files.Write("b.txt", "two\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // the name's bytes can only be given through a shell
    const Ran ran = RunProcess(QStringLiteral("bash"),
                               {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf 'caf\\351.txt')\" b.txt"),
                                QStringLiteral(VELQUIST_START_PROBE)},
                               environment, QString::fromStdString(files.Root().string()));
    EXPECT_EQ(ran.out, QStringLiteral("Text #1 (1 lines):\none\nText #2 (1 lines):\ntwo\n"
                                      "Compared: Matches: 0 Modifies: 1 Adds: 0 Deletes: 0\n"))
        << ran.err.toStdString();
}

// An answer that cannot be written (a full disk) is trouble, as with GNU tools.
TEST_F(StartTest, AnAnswerThatCannotBeWrittenIsTrouble)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const Ran ran = RunProcess(QStringLiteral("bash"),
                                   {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$1\" > /dev/full"),
                                    QStringLiteral(VELQUIST_PROGRAM), QLatin1String(option)},
                                   environment);
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.err, QStringLiteral("velquist: write error: No space left on device\n"));
    }
}

// At twice the scale on a 1600 × 1000 screen (800 × 500 for the program), the main window lies
// within the screen's available area with its frame, and keeps its designed size at 1×.
TEST_F(StartTest, TheMainWindowFitsTheScreenAtTwiceTheScale)
{
    const QString config =
        WriteFile(QStringLiteral("screen.json"),
                  R"({"windowFrameMargins": true, "screens": [{"name": "wide", "x": 0, "y": 0, "width": 1600,
                      "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    for (const char* scale : {"1", "2"}) {
        SCOPED_TRACE(scale);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        environment.insert(QStringLiteral("VELQUIST_PROBE_GEOMETRY"), QStringLiteral("1"));
        const Ran ran = RunProcess(QStringLiteral(VELQUIST_START_PROBE), {}, environment);
        ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
        int frame[4] = {}, area[4] = {};
        ASSERT_EQ(std::sscanf(ran.out.toLatin1().constData(), "frame %d %d %d %d in %d %d %d %d", &frame[0], &frame[1],
                              &frame[2], &frame[3], &area[0], &area[1], &area[2], &area[3]),
                  8)
            << ran.out.toStdString();
        const QRect frameRect(frame[0], frame[1], frame[2], frame[3]), areaRect(area[0], area[1], area[2], area[3]);
        EXPECT_EQ(areaRect.size(), scale[0] == '2' ? QSize(800, 500) : QSize(1600, 1000));
        EXPECT_TRUE(areaRect.contains(frameRect)) << ran.out.toStdString();
        if (scale[0] == '1') {
            EXPECT_GE(frameRect.height(), 503);
        }
    }
}
