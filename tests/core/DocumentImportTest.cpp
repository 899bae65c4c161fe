// Loading files as pane text: encodings, line ends, code pages, Word documents.

#include "core/DocumentImport.h"
#include "platform/CodePage.h"
#include "platform/WordDocument.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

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
    NoConverter() { platform::SetWordInstalledCheck([] { return false; }); }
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
        {"cp1252.txt", "Cr\xE8me br\xFBl\xE9" "e \x80" "5\n", u"Crème brûlée €5\r\n"},
        {"utf8.txt", "Cr\xC3\xA8me\n", u"Crème\r\n"},
        {"le.txt", std::string("\xFF\xFE" "h\0\xE9\0\n\0", 8), u"hé\r\n"},
        {"le.bin", std::string("\xFF\xFE" "h\0\xE9\0", 6), u"hé\r\n"},
        {"be.txt", std::string("\xFE\xFF\0h\0\xE9", 6), u"hé\r\n"},
        {"be.csv", std::string("\xFE\xFF\0h\0\r\0\n\0x", 10), u"h\r\nx\r\n"},
    };
    Files files;
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto name = files.Write(c.name, c.bytes);
        EXPECT_EQ(FileToText(name), c.text);
        std::u16string lf; // the same lines with LF ends
        for (const char16_t ch : c.text)
            if (ch != u'\r')
                lf.push_back(ch);
        EXPECT_EQ(FileToText(name, u"\n"), lf);
    }
    ::unsetenv("LC_ALL");
}

TEST(DocumentImport, FallbackFollowsTheLocalesCodePage)
{
    Files files;
    const auto name = files.Write("pl.txt", "Za\xBF\xF3\xB3\xE6"); // "Zażółć" in Windows-1250
    ::setenv("LC_ALL", "pl_PL.UTF-8", 1);
    EXPECT_EQ(FileToText(name), u"Zażółć\r\n");
    ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
    EXPECT_EQ(FileToText(files.Write("ru.txt", "\xCF\xF0\xE8\xE2\xE5\xF2")), u"Привет\r\n");
    ::unsetenv("LC_ALL");
}

TEST(DocumentImport, AnsiCodePageOfALocale)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "CP1252"},           {"C", "CP1252"},          {"en_US.UTF-8", "CP1252"}, {"de_DE", "CP1252"},
        {"pl_PL.UTF-8", "CP1250"}, {"cs_CZ", "CP1250"},      {"ru_RU.UTF-8", "CP1251"}, {"uk_UA", "CP1251"},
        {"el_GR", "CP1253"},      {"tr_TR.UTF-8", "CP1254"}, {"he_IL", "CP1255"},       {"ar_EG", "CP1256"},
        {"lt_LT", "CP1257"},      {"vi_VN", "CP1258"},      {"th_TH", "CP874"},        {"ja_JP.UTF-8", "CP932"},
        {"zh_CN.UTF-8", "CP936"}, {"zh_TW.UTF-8", "CP950"}, {"ko_KR", "CP949"},        {"sr_RS", "CP1251"},
        {"sr_RS@latin", "CP1250"},
    };
    for (const auto& [locale, codePage] : cases)
        EXPECT_EQ(platform::AnsiCodePageFor(locale), codePage) << locale;
}

TEST(DocumentImport, WordDocumentNames)
{
    const std::pair<const char*, bool> cases[] = {
        {"REPORT.DOCX", true}, {"notes.doc", true}, {"a.Doc", true},   {"x.docm", false}, {"x.rtf", false},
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
