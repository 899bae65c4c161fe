// Loading files as pane text: encodings, line ends, code pages, Word documents and how their
// converter is run.

#include "support/FileTestSupport.h"

#include "core/files/DocumentImport.h"
#include "platform/CodePage.h"
#include "platform/WordDocument.h"
#include "support/Scoped.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace core;

namespace {

class Files {
public:
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string p = Path(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string Path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    QTemporaryDir dir;
};

// Forces the Word converter to count as absent for one scope.
struct NoConverter {
    NoConverter()
    {
        platform::SetWordInstalledCheck([] { return false; });
    }
    ~NoConverter() { platform::SetWordInstalledCheck({}); }
};

} // namespace

TEST(DocumentImport, FileToTextEncodingsAndLineEnds)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"empty.txt", "", u""},
        {"final.txt", "a\r\nb\r\n", u"a\r\nb\r\n"},
        {"nofinal.txt", "a\r\nb", u"a\r\nb\r\n"},
        {"lonecr.txt", "a\rb", u"a\r\nb\r\n"},
        {"lonelf.txt", "a\nb\n", u"a\r\nb\r\n"},
        {"cp1252.txt",
         "Cr\xE8me br\xFBl\xE9"
         "e \x80"
         "5\n",
         u"Crème brûlée €5\r\n"},
        {"utf8.txt", "Cr\xC3\xA8me\n", u"Crème\r\n"},
        {"le.txt",
         std::string("\xFF\xFE"
                     "h\0\xE9\0\n\0",
                     8),
         u"hé\r\n"},
        {"le.bin",
         std::string("\xFF\xFE"
                     "h\0\xE9\0",
                     6),
         u"hé\r\n"},
        {"be.txt", std::string("\xFE\xFF\0h\0\xE9", 6), u"hé\r\n"},
        {"be.csv", std::string("\xFE\xFF\0h\0\r\0\n\0x", 10), u"h\r\nx\r\n"},
    };
    Files files;
    const testsupport::ScopedEnv locale("LC_ALL", "en_US.UTF-8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto name = files.Write(c.name, c.bytes);
        EXPECT_EQ(FileToText(name), c.text);
        std::u16string lf; // the same lines with LF ends
        for (const char16_t ch : c.text)
            if (ch != u'\r')
                lf.push_back(ch);
        EXPECT_EQ(FileToText(name, u"\n"), lf);
        // a pane's text of ASCII alone comes as bytes, the same text; anything else as UTF-16
        const std::optional<FileBlock> ascii = FileToAsciiText(name);
        const bool asciiBytes =
            std::all_of(c.bytes.begin(), c.bytes.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
        ASSERT_EQ(ascii.has_value(), asciiBytes);
        if (ascii) {
            EXPECT_EQ(std::u16string(ascii->View().begin(), ascii->View().end()), lf);
        }
        // and the pane's reader, reading the file once, gives the same either way
        const PaneFileText pane = ReadPaneFile(name);
        ASSERT_EQ(pane.ascii.has_value(), asciiBytes);
        if (pane.ascii) {
            EXPECT_EQ(pane.ascii->View(), ascii->View());
            EXPECT_TRUE(pane.text.empty());
        } else {
            EXPECT_EQ(pane.text, lf);
        }
    }
    // a UTF-8 mark before ASCII is dropped; a NUL is a character like any other
    const std::string marked = files.Write("marked.txt", std::string("\xEF\xBB\xBF"
                                                                     "a\0b\r\n",
                                                                     7));
    EXPECT_EQ(FileToAsciiText(marked)->View(), std::string_view("a\0b\n", 4));
    EXPECT_EQ(FileToText(marked, u"\n"), std::u16string(u"a\0b\n", 4));
}

TEST(DocumentImport, FallbackFollowsTheLocalesCodePage)
{
    Files files;
    const auto name = files.Write("pl.txt", "Za\xBF\xF3\xB3\xE6"); // "Zażółć" in Windows-1250
    {
        const testsupport::ScopedEnv locale("LC_ALL", "pl_PL.UTF-8");
        EXPECT_EQ(FileToText(name), u"Zażółć\r\n");
    }
    const testsupport::ScopedEnv locale("LC_ALL", "ru_RU.UTF-8");
    EXPECT_EQ(FileToText(files.Write("ru.txt", "\xCF\xF0\xE8\xE2\xE5\xF2")), u"Привет\r\n");
}

TEST(DocumentImport, AnsiCodePageOfALocale)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "CP1252"},
        {"C", "CP1252"},
        {"en_US.UTF-8", "CP1252"},
        {"de_DE", "CP1252"},
        {"pl_PL.UTF-8", "CP1250"},
        {"cs_CZ", "CP1250"},
        {"ru_RU.UTF-8", "CP1251"},
        {"uk_UA", "CP1251"},
        {"el_GR", "CP1253"},
        {"tr_TR.UTF-8", "CP1254"},
        {"he_IL", "CP1255"},
        {"ar_EG", "CP1256"},
        {"lt_LT", "CP1257"},
        {"vi_VN", "CP1258"},
        {"th_TH", "CP874"},
        {"ja_JP.UTF-8", "CP932"},
        {"zh_CN.UTF-8", "CP936"},
        {"zh_TW.UTF-8", "CP950"},
        {"ko_KR", "CP949"},
        {"sr_RS", "CP1251"},
        {"sr_RS@latin", "CP1250"},
    };
    for (const auto& [locale, codePage] : cases)
        EXPECT_EQ(platform::AnsiCodePageFor(locale), codePage) << locale;
}

TEST(DocumentImport, WordDocumentNames)
{
    const std::pair<const char*, bool> cases[] = {
        {"REPORT.DOCX", true}, {"notes.doc", true}, {"a.Doc", true},      {"x.docm", false},   {"x.rtf", false},
        {"x.odt", false},      {"doc", false},      {"dir.doc/x", false}, {"/p/q.docx", true},
    };
    for (const auto& [name, word] : cases)
        EXPECT_EQ(IsWordDocumentName(name), word) << name;
}

TEST(DocumentImport, WordDocumentWithoutConverterIsReadAsText)
{
    NoConverter none;
    Files files;
    EXPECT_EQ(FileToText(files.Write("notes.doc", "just\ntext")), u"just\r\ntext\r\n");
}

TEST(DocumentImport, ErrorsNameTheFile)
{
    Files files;
    const std::string missing = files.Path("missing.txt");
    const std::string folder = files.Path("");
    const std::string badMark = files.Write("bad.txt", "\xEF\xBB\xBFok\xC3");
    for (const std::string& name : {missing, folder, badMark}) {
        try {
            FileToText(name);
            ADD_FAILURE() << "no error for " << name;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

TEST(DocumentImport, WordDocumentsThroughLibreOffice)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    ASSERT_TRUE(platform::IsWordInstalled());
    Files files;
    files.Write("report.txt", "First paragraph\nSecond, with caf\xC3\xA9\n\nFourth\n");
    // documents made by LibreOffice itself from the text
    for (const char* format : {"docx", "doc"}) {
        QProcess soffice;
        soffice.start(QStringLiteral("soffice"),
                      {QStringLiteral("-env:UserInstallation=file://") + files.dir.filePath(QStringLiteral("profile")),
                       QStringLiteral("--headless"), QStringLiteral("--convert-to"), QString::fromLatin1(format),
                       QStringLiteral("--outdir"), files.dir.path(), QString::fromStdString(files.Path("report.txt"))});
        ASSERT_TRUE(soffice.waitForFinished(120000));
        ASSERT_TRUE(QFileInfo::exists(files.dir.filePath(QStringLiteral("report.") + QLatin1String(format))))
            << soffice.exitCode() << " " << soffice.readAll().toStdString();
    }
    QFile::rename(QString::fromStdString(files.Path("report.docx")), QString::fromStdString(files.Path("REPORT.DOCX")));
    const std::u16string expected = u"First paragraph\r\nSecond, with café\r\n\r\nFourth\r\n";
    EXPECT_EQ(FileToText(files.Path("REPORT.DOCX")), expected);
    EXPECT_EQ(FileToText(files.Path("report.doc")), expected);

    const std::string broken = files.Write("broken.docx", "PK\x03\x04 not a document");
    try {
        FileToText(broken);
        ADD_FAILURE() << "no error for a document the converter cannot read";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(broken), std::string::npos) << e.what();
    }
}

namespace {

// Stands in for the converter: a script named soffice first on the PATH, with TMPDIR pointing
// to a folder of its own, so that what a conversion leaves behind can be seen.
class FakeConverter {
public:
    explicit FakeConverter(const QByteArray& body)
    {
        QDir().mkpath(bin());
        QDir().mkpath(temp());
        QFile script(bin() + QStringLiteral("/soffice"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "while [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=$2; last=$1; shift; done\n" +
                     body);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        oldPath = qgetenv("PATH");
        oldTemp = qgetenv("TMPDIR");
        qputenv("PATH", bin().toLocal8Bit() + ':' + oldPath);
        qputenv("TMPDIR", temp().toLocal8Bit());
        qputenv("FAKE", files.dir.path().toLocal8Bit());
    }
    ~FakeConverter()
    {
        qputenv("PATH", oldPath);
        if (oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
        qunsetenv("FAKE");
    }
    QString bin() const { return files.dir.filePath(QStringLiteral("bin")); }
    QString temp() const { return files.dir.filePath(QStringLiteral("tmp")); }
    // what the script wrote into $FAKE/name
    QByteArray Note(const char* name) const
    {
        QFile f(files.dir.filePath(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }
    // whether the process whose id the script wrote into $FAKE/name still runs (a zombie does not)
    bool Runs(const char* name) const
    {
        const QByteArray pid = Note(name);
        EXPECT_FALSE(pid.isEmpty()) << name;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const auto close = line.lastIndexOf(')');
        return close >= 0 && line.mid(close + 2, 1) != "Z";
    }
    QStringList LeftInTemp() const
    {
        return QDir(temp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    Files files;

private:
    QByteArray oldPath, oldTemp;
};

// A converter that ignores SIGTERM and starts a helper that outlives it and keeps making its
// output folder again.
const QByteArray Lingering = "trap '' TERM\n"
                             "stat -c %a \"$(dirname \"$out\")\" > \"$FAKE/mode\"\n"
                             "sh -c 'trap \"\" TERM; while :; do mkdir -p \"$0\"; sleep 0.05; done' \"$out\" &\n"
                             "echo $! > \"$FAKE/helper\"\n"
                             "echo $$ > \"$FAKE/converter\"\n";

// A converter whose helper leaves its process group (a session of its own), and with envClear
// its environment too: it is no longer in the group that is ended.
QByteArray Escaping(bool envClear)
{
    return QByteArray("trap '' TERM\n"
                      "stat -c %a \"$(dirname \"$out\")\" > \"$FAKE/mode\"\n") +
           (envClear ? "env -i " : "") +
           "setsid sh -c 'trap \"\" TERM; echo $$ > \"$0/helper\"; while :; do sleep 0.05; done' \"$FAKE\" &\n"
           "while [ ! -s \"$FAKE/helper\" ]; do sleep 0.05; done\n"
           "echo $$ > \"$FAKE/converter\"\n";
}

} // namespace

TEST(DocumentImport, WordConversionEndsItsWholeProcessGroupAndLeavesNothing)
{
    struct Case {
        const char* name;
        QByteArray start, end; // what the converter starts, how it ends
        bool converts;
    };
    const QByteArray never = "while :; do sleep 1; done\n",
                     finishes = "printf 'converted\\n' > \"$out/report.txt\"\nexit 0\n";
    const Case cases[] = {
        {"never finishes", Lingering, never, false},
        {"finishes, its helper stays", Lingering, finishes, true},
        // the helper used to survive: it had left the group
        {"never finishes, its helper has a session of its own", Escaping(false), never, false},
        {"finishes, its helper has a session of its own", Escaping(false), finishes, true},
        {"never finishes, its helper has a session and an environment of its own", Escaping(true), never, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConverter fake(c.start + c.end);
        const std::string doc = fake.files.Write("report.docx", "PK");
        if (c.converts) {
            EXPECT_EQ(platform::WordDocToText(doc, 60000), u"converted\n");
        } else {
            try {
                platform::WordDocToText(doc, 1000);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(doc), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("took too long"), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(fake.Note("mode"), "700"); // the work folder was private
        EXPECT_FALSE(fake.Runs("converter"));
        EXPECT_FALSE(fake.Runs("helper"));
        EXPECT_EQ(fake.LeftInTemp(), QStringList());
    }
}

TEST(DocumentImport, ACancelledConversionEndsAtOnceWithEverythingItStarted)
{
    // before: nothing but the two-minute time limit ended a hung converter, and the window
    // waited for it
    for (const bool throughImport : {false, true}) {
        SCOPED_TRACE(throughImport ? "FileToText" : "WordDocToText");
        FakeConverter fake(Lingering + "while :; do sleep 1; done\n");
        const std::string doc = fake.files.Write("report.docx", "PK");
        platform::SetWordInstalledCheck([] { return true; });
        std::atomic<bool> cancel{false};
        std::thread user([&] {
            while (fake.Note("converter").isEmpty()) // the converter runs
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            cancel = true;
        });
        try {
            if (throughImport)
                FileToText(doc, u"\n", &cancel);
            else
                platform::WordDocToText(doc, 600000, 0xFFFFFFFFu, &cancel);
            ADD_FAILURE() << "no error";
        } catch (const platform::ConversionCancelled& e) {
            EXPECT_NE(std::string(e.what()).find(doc), std::string::npos) << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not cancelled: " << e.what();
        }
        user.join();
        platform::SetWordInstalledCheck({});
        EXPECT_FALSE(fake.Runs("converter"));
        EXPECT_FALSE(fake.Runs("helper"));
        EXPECT_EQ(fake.LeftInTemp(), QStringList());
    }
}

TEST(DocumentImport, TheConverterRunsWithItsMemoryAndItsFilesBounded)
{
    // before: a crafted document made the converter grow past 5.5 GB
    {
        FakeConverter fake("ulimit -v > \"$FAKE/memory\"\nulimit -f > \"$FAKE/files\"\n"
                           "printf 'converted\\n' > \"$out/report.txt\"\n");
        const std::string doc = fake.files.Write("report.docx", "PK");
        EXPECT_EQ(platform::WordDocToText(doc, 60000, 1000), u"converted\n");
        EXPECT_EQ(fake.Note("memory").toULongLong() * 1024, platform::ConverterMemoryBytes);
        EXPECT_GE(fake.Note("files").toULongLong() * 512, platform::ConverterMinFileBytes);
        EXPECT_LE(fake.Note("files").toULongLong() * 512, platform::ConverterMinFileBytes + 512);
    }
    { // a text without end is cut off where the limit is, and refused
        FakeConverter fake("yes converted > \"$out/report.txt\"\n");
        const std::string doc = fake.files.Write("report.docx", "PK");
        try {
            platform::WordDocToText(doc, 60000, 1000);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
        }
        EXPECT_EQ(fake.LeftInTemp(), QStringList());
    }
}

TEST(DocumentImport, AWordDocumentWhoseNameIsNotUtf8IsConverted)
{
    // the name used to go through text, which lost its bytes: "no such file"
    FakeConverter fake("base=$(basename \"$last\")\nprintf 'converted\\n' > \"$out/${base%.*}.txt\"\n");
    const std::string doc = fake.files.dir.path().toStdString() + "/r\xE9port.docx"; // as its bytes
    std::ofstream(doc, std::ios::binary) << "PK";
    EXPECT_EQ(platform::WordDocToText(doc, 60000), u"converted\n");
    EXPECT_EQ(fake.LeftInTemp(), QStringList());
}

TEST(DocumentImport, AWordDocumentKeepsWhatFollowsANul)
{
    // the converter's text is the document's text, a NUL in it a character like any other
    FakeConverter fake("base=$(basename \"$last\")\nprintf 'a\\000b\\nc\\n' > \"$out/${base%.*}.txt\"\n");
    platform::SetWordInstalledCheck([] { return true; });
    const std::string doc = fake.files.Write("report.docx", "PK");
    const std::u16string expected(u"a\0b\r\nc\r\n", 8);
    EXPECT_EQ(FileToText(doc), expected);
    EXPECT_EQ(ReadPaneFile(doc).text, std::u16string(u"a\0b\nc\n", 6));
    EXPECT_FALSE(ReadPaneFile(doc).ascii.has_value());
    platform::SetWordInstalledCheck({});
}

TEST(DocumentImport, NoConversionWithoutTheSafetySettings)
{
    FakeConverter fake("mkdir \"$FAKE/ran\"\n");
    const std::string doc = fake.files.Write("report.docx", "PK");
    {
        testsupport::FileSizeLimit full(100); // the settings file cannot be written whole
        try {
            platform::WordDocToText(doc, 60000);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(doc), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(fake.files.dir.filePath(QStringLiteral("ran"))));
    EXPECT_EQ(fake.LeftInTemp(), QStringList());
}

namespace {

// A web server on 127.0.0.1 that answers every request with 404 and counts them.
class CountingServer {
public:
    CountingServer()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(FSocket, 16), 0);
        socklen_t len = sizeof addr;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&addr), &len);
        FPort = ntohs(addr.sin_port);
        FThread = std::thread([this] {
            while (!FStop) {
                pollfd p{FSocket, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const int client = ::accept(FSocket, nullptr, nullptr);
                if (client < 0)
                    continue;
                ++FRequests;
                char buf[4096];
                pollfd c{client, POLLIN, 0};
                if (::poll(&c, 1, 2000) > 0)
                    (void)!::read(client, buf, sizeof buf);
                const char answer[] = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
                (void)!::write(client, answer, sizeof answer - 1);
                ::close(client);
            }
        });
    }
    ~CountingServer()
    {
        FStop = true;
        FThread.join();
        ::close(FSocket);
    }
    int Port() const { return FPort; }
    int Requests() const { return FRequests; }

private:
    int FSocket = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    std::thread FThread;
};

// Converts with LibreOffice as it comes, with a profile of its own: what any user's run does.
bool PlainConvert(const Files& files, const char* format, const std::string& input, const char* profile)
{
    QProcess soffice;
    soffice.start(QStringLiteral("soffice"),
                  {QStringLiteral("-env:UserInstallation=file://") + files.dir.filePath(QLatin1String(profile)),
                   QStringLiteral("--headless"), QStringLiteral("--convert-to"), QString::fromLatin1(format),
                   QStringLiteral("--outdir"), files.dir.filePath(QStringLiteral("plain")),
                   QString::fromStdString(input)});
    return soffice.waitForFinished(120000) && soffice.exitCode() == 0;
}

} // namespace

TEST(DocumentImport, WordDocumentsThroughLibreOfficeFetchNothing)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    CountingServer server;
    Files files;
    // a document with an image that lives on a web server
    const std::string html = files.Write(
        "linked.html", "<html><body><p>Hello</p><p><img src=\"http://127.0.0.1:" + std::to_string(server.Port()) +
                           "/pic.png\" width=\"20\" height=\"20\"></p><p>After</p></body></html>");
    ASSERT_TRUE(PlainConvert(files, "docx:MS Word 2007 XML", html, "profile1"));
    const std::string docx = files.Path("plain/linked.docx");
    // LibreOffice as it comes fetches the image when it reads the document...
    const int before = server.Requests();
    ASSERT_TRUE(PlainConvert(files, "txt", docx, "profile2"));
    ASSERT_GT(server.Requests(), before) << "the document links no image";
    // ...the import does not
    const int plain = server.Requests();
    EXPECT_EQ(FileToText(docx), u"Hello\r\n\r\nAfter\r\n");
    EXPECT_EQ(server.Requests(), plain);
}
