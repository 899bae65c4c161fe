// Language files: choosing one by the language identifier, and translating through it; the
// language files that ship with the program.

#include "core/app/Translation.h"
#include "platform/UiLanguage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace core;

namespace {

constexpr std::uint16_t German = 1031;

// A name ending in '/' is made as a folder.
using Files = std::vector<std::pair<QString, QByteArray>>;

void Make(const QString& folder, const Files& files)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& [name, bytes] : files) {
        if (name.endsWith(u'/')) {
            ASSERT_TRUE(QDir(folder).mkpath(name));
            continue;
        }
        QFile f(folder + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write(bytes);
    }
}

class TranslationTest : public ::testing::Test {
protected:
    void TearDown() override { LoadLanguageFrom(QString(), 0); } // English again for the next test
    QString Languages() const { return dir.filePath(QStringLiteral("Languages")); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(TranslationTest, BeforeAnyLanguageIsLoadedTextsStayEnglish)
{
    LoadLanguageFrom(QString(), 0);
    EXPECT_EQ(Translate(QStringLiteral("Yes")), QStringLiteral("Yes"));
    EXPECT_TRUE(LanguageFilePath().isEmpty());
}

// Which file LanguageCodes.csv and the folder's listing lead to.
TEST_F(TranslationTest, ChoosingTheLanguageFile)
{
    const QByteArray ja = "{Yes}Ja\n";
    struct Case {
        const char* what;
        bool folder;
        Files files;
        QString loaded; // name of the loaded file, empty for none
    };
    const Case cases[] = {
        {"no Languages folder", false, {}, {}},
        {"no LanguageCodes.csv", true, {{"German.lang.txt", ja}}, {}},
        {"the plain case",
         true,
         {{"LanguageCodes.csv", "1031,German.lang.txt\r\n"}, {"German.lang.txt", ja}},
         "German.lang.txt"},
        {"a CSV line naming a file that is not there",
         true,
         {{"LanguageCodes.csv", "1031,Deutsch.lang.txt\n"}, {"German.lang.txt", ja}, {"French.lang.txt", ja}},
         {}},
        {"no line for the identifier",
         true,
         {{"LanguageCodes.csv", "1036,German.lang.txt\n"}, {"German.lang.txt", ja}},
         {}},
        {"identifiers compare as exact strings",
         true,
         {{"LanguageCodes.csv", "01031,German.lang.txt\n"}, {"German.lang.txt", ja}},
         {}},
        {"blanks and control characters around the fields",
         true,
         {{"LanguageCodes.csv", "  1031 \t,\t German.lang.txt  \x01\r\n"}, {"German.lang.txt", ja}},
         "German.lang.txt"},
        {"the file name matches without regard to case and opens as listed",
         true,
         {{"LanguageCodes.csv", "1031,GERMAN.LANG.TXT\n"}, {"German.lang.txt", ja}},
         "German.lang.txt"},
        {"the first line for the identifier wins",
         true,
         {{"LanguageCodes.csv", "1031,German.lang.txt\n1031,French.lang.txt\n"},
          {"German.lang.txt", ja},
          {"French.lang.txt", "{Yes}Oui\n"}},
         "German.lang.txt"},
        {"a line without a comma is skipped",
         true,
         {{"LanguageCodes.csv", "1031 French.lang.txt\n1031,German.lang.txt\n"},
          {"German.lang.txt", ja},
          {"French.lang.txt", "{Yes}Oui\n"}},
         "German.lang.txt"},
        {"a second comma belongs to the file name",
         true,
         {{"LanguageCodes.csv", "1031,Ger,man.lang.txt\n"}, {"Ger,man.lang.txt", ja}},
         "Ger,man.lang.txt"},
        {"the CSV in UTF-16 with a byte-order mark",
         true,
         {{"LanguageCodes.csv", QByteArray("\xFF\xFE"
                                           "1\0"
                                           "0\0"
                                           "3\0"
                                           "1\0"
                                           ",\0"
                                           "G\0"
                                           ".\0"
                                           "l\0"
                                           "a\0"
                                           "n\0"
                                           "g\0"
                                           ".\0"
                                           "t\0"
                                           "x\0"
                                           "t\0",
                                           32)},
          {"G.lang.txt", ja}},
         "G.lang.txt"},
        {"no dot needed before lang.txt",
         true,
         {{"LanguageCodes.csv", "1031,Germanlang.txt\n"}, {"Germanlang.txt", ja}},
         "Germanlang.txt"},
        {"a folder is no language file",
         true,
         {{"LanguageCodes.csv", "1031,German.lang.txt\n"}, {"German.lang.txt/", {}}},
         {}},
        {"only names ending in lang.txt are language files",
         true,
         {{"LanguageCodes.csv", "1031,German.lang.txt.bak\n"}, {"German.lang.txt.bak", ja}},
         {}},
        {"an empty file name", true, {{"LanguageCodes.csv", "1031,\n"}, {"German.lang.txt", ja}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Languages()).removeRecursively();
        if (c.folder)
            Make(Languages(), c.files);
        LoadLanguageFrom(Languages(), German);
        EXPECT_EQ(LanguagesPath(), Languages());
        if (c.loaded.isEmpty()) {
            EXPECT_TRUE(LanguageFilePath().isEmpty()) << LanguageFilePath().toStdString();
            EXPECT_EQ(Translate(QStringLiteral("Yes")), QStringLiteral("Yes"));
        } else {
            EXPECT_EQ(LanguageFilePath(), Languages() + u'/' + c.loaded);
            EXPECT_EQ(Translate(QStringLiteral("Yes")), QStringLiteral("Ja"));
        }
    }
}

TEST_F(TranslationTest, ListingTakesFilesEndingInLangTxtInAnyCase)
{
    Make(Languages(), {{"b.LANG.TXT", {}},
                       {"aLang.txt", {}},
                       {".hidden.lang.txt", {}},
                       {"c.lang.txt.bak", {}},
                       {"d.lang.txt/", {}},
                       {"LanguageCodes.csv", {}}});
    LoadLanguageFrom(Languages(), German);
    EXPECT_EQ(LanguageFiles(), QStringList({".hidden.lang.txt", "aLang.txt", "b.LANG.TXT"}));
    ListLanguageFiles(Languages()); // appends
    EXPECT_EQ(LanguageFiles().size(), 6);

    LoadLanguageFrom(dir.filePath(QStringLiteral("missing")), German);
    EXPECT_TRUE(LanguageFiles().isEmpty());
}

// How the lines of a loaded language file answer.
TEST_F(TranslationTest, TranslatingThroughTheLoadedFile)
{
    struct Case {
        const char* what;
        QByteArray file;
        std::vector<std::pair<QString, QString>> lookups; // English text, expected result
    };
    const Case cases[] = {
        {"CR LF and LF line ends, comments and empty lines",
         "# {Yes}not this\r\n\r\n{Yes}Ja\r\n{No}Nein\n",
         {{"Yes", "Ja"}, {"No", "Nein"}, {"Cancel", "Cancel"}}},
        {"a byte-order mark before the first line", "\xEF\xBB\xBF{Yes}Ja\n", {{"Yes", "Ja"}}},
        {"the last line without a line end", "{Yes}Ja", {{"Yes", "Ja"}}},
        {"the first of two lines for a key wins", "{Yes}Ja\n{Yes}Jawohl\n", {{"Yes", "Ja"}}},
        {"keys match with regard to case", "{ok}okay\n", {{"OK", "OK"}, {"ok", "okay"}}},
        {"a key ends at its closing brace",
         "{Copy}Kopieren\n{Paste all}Alles einfügen\n",
         {{"Copy all", "Copy all"}, {"Paste", "Paste"}, {"Copy", "Kopieren"}}},
        {"a line starting with a blank never matches", " {Yes}Ja\n\t{No}Nein\n", {{"Yes", "Yes"}, {"No", "No"}}},
        {"an empty translation leaves the English text", "{No}\n{No}Nein\n", {{"No", "No"}}},
        {"a translation of only blanks is those blanks", "{Send}   \n", {{"Send", "   "}}},
        {"blanks around a translation are part of it", "{Info} Info \n", {{"Info", " Info "}}},
        {"a \"}\" inside the English text is part of its key", "{a}b}X\n", {{"a}b", "X"}, {"a", "b}X"}, {"a}", "a}"}}},
        {"placeholders are kept as written", "{About %s}Über %s\n", {{"About %s", "Über %s"}}},
        {"invalid UTF-8 does not stop the other lines",
         "{Yes}J\xFF"
         "a\n{No}Nein\n",
         {{"Yes", QStringLiteral("J\uFFFDa")}, {"No", "Nein"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Languages()).removeRecursively();
        Make(Languages(), {{"LanguageCodes.csv", "1031,Test.lang.txt\n"}, {"Test.lang.txt", c.file}});
        LoadLanguageFrom(Languages(), German);
        ASSERT_FALSE(LanguageFilePath().isEmpty());
        for (const auto& [english, expected] : c.lookups)
            EXPECT_EQ(Translate(english), expected) << english.toStdString();
    }
}

TEST_F(TranslationTest, UnreadableLanguageFileIsReportedAndLeavesEverythingEnglish)
{
    Make(Languages(), {{"LanguageCodes.csv", "1031,German.lang.txt\n"}, {"German.lang.txt", "{Yes}Ja\n"}});
    const QString file = Languages() + QStringLiteral("/German.lang.txt");
    QFile::setPermissions(file, QFileDevice::Permissions());
    if (QFile f(file); f.open(QIODevice::ReadOnly)) {
        // this user reads files without read permission: a file whose reading fails instead
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), file));
    }
    EXPECT_THROW(LoadLanguageFrom(Languages(), German), std::runtime_error);
    EXPECT_EQ(LanguageFilePath(), file);
    EXPECT_TRUE(TranslationLines().isEmpty());
    EXPECT_EQ(Translate(QStringLiteral("Yes")), QStringLiteral("Yes"));
}

// ---- the language files that ship with the program

namespace {

const QString Shipped = QStringLiteral(VELQUIST_LANGUAGES_DIR);

// Every text the windows pass to Translate.
const QStringList ProgramTexts = {
    // Reset to Defaults
    "Restart Application?", "Yes", "No", "Confirmation",
    // about window
    "About %s", "OK", "Info", "Acknowledgements...", "How to uninstall...", "License...", "File not found!", "License",
    // update notice
    "UPDATE AVAILABLE", "Click to download",
    // feedback window
    "feedback", "We would really appreciate your feedback.", "What did you like or dislike?",
    "Include my e-mail:", "Send", "I like it!", "I dislike it!", "Your feedback is received.", "Thank you!", "Success",
    "Something went wrong. Your feedback could not be delivered.", "Please try again later.", "Failure",
    "Invalid e-mail address!"};

// The string literals the sources pass to Translate.
QSet<QString> TextsInTheSources()
{
    static const QRegularExpression call(
        QStringLiteral(R"(\bTranslate\(\s*(?:QStringLiteral\(\s*|QString\(\s*|u)?"((?:[^"\\]|\\.)*)\")"));
    QSet<QString> texts;
    QDirIterator it(QStringLiteral(VELQUIST_SOURCE_DIR), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(f.readAll());
        for (const QRegularExpressionMatch& m : call.globalMatch(source)) {
            QString text = m.captured(1);
            text.replace(QStringLiteral("\\\""), QStringLiteral("\""))
                .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            texts.insert(text);
        }
    }
    return texts;
}

struct CodeLine {
    QString id, file;
};

std::vector<CodeLine> ShippedCodes()
{
    QFile f(Shipped + QStringLiteral("/LanguageCodes.csv"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<CodeLine> out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype comma = line.indexOf(',');
        if (comma >= 0)
            out.push_back(
                {QString::fromLatin1(line.left(comma)).trimmed(), QString::fromLatin1(line.mid(comma + 1)).trimmed()});
    }
    return out;
}

} // namespace

TEST(ShippedLanguages, EveryFileTranslatesEveryTextOnce)
{
    QSet<QString> texts(ProgramTexts.begin(), ProgramTexts.end());
    const QSet<QString> inSources = TextsInTheSources();
    EXPECT_TRUE(inSources.contains(QStringLiteral("Restart Application?"))) << "the source scan finds nothing";
    texts.unite(inSources);

    const QStringList files = QDir(Shipped).entryList({"*.lang.txt"}, QDir::Files, QDir::Name);
    EXPECT_GE(files.size(), 11);
    static const QRegularExpression percent(QStringLiteral("%."));
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(Shipped + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QString decoded = QString::fromUtf8(bytes);
        EXPECT_FALSE(decoded.contains(QChar::ReplacementCharacter)) << "not UTF-8";
        EXPECT_FALSE(bytes.contains('\r'));

        QHash<QString, QString> translations;
        for (const QString& line : decoded.split(u'\n')) {
            if (!line.startsWith(u'{'))
                continue;
            const qsizetype close = line.indexOf(u'}');
            ASSERT_GT(close, 0) << line.toStdString();
            const QString key = line.mid(1, close - 1);
            const QString text = line.mid(close + 1);
            EXPECT_TRUE(texts.contains(key)) << "not a text of the program: " << key.toStdString();
            EXPECT_FALSE(translations.contains(key)) << "twice: " << key.toStdString();
            EXPECT_FALSE(text.trimmed().isEmpty()) << key.toStdString();
            EXPECT_EQ(text, text.trimmed()) << key.toStdString();
            // the about window formats its caption after translating it
            QStringList keyDirectives, textDirectives;
            for (const auto& m : percent.globalMatch(key))
                keyDirectives << m.captured();
            for (const auto& m : percent.globalMatch(text))
                textDirectives << m.captured();
            EXPECT_EQ(textDirectives, keyDirectives) << key.toStdString() << " -> " << text.toStdString();
            translations.insert(key, text);
        }
        for (const QString& text : std::as_const(texts))
            EXPECT_TRUE(translations.contains(text)) << "missing: " << text.toStdString();
    }
}

TEST(ShippedLanguages, LanguageCodesNameTheShippedFiles)
{
    const QStringList files = QDir(Shipped).entryList({"*.lang.txt"}, QDir::Files, QDir::Name);
    QSet<QString> named, ids;
    for (const CodeLine& line : ShippedCodes()) {
        bool number = false;
        const uint id = line.id.toUInt(&number);
        EXPECT_TRUE(number && id > 0x3FF && id <= 0xFFFF) << line.id.toStdString();
        EXPECT_FALSE(ids.contains(line.id)) << "twice: " << line.id.toStdString();
        ids.insert(line.id);
        EXPECT_TRUE(files.contains(line.file)) << line.file.toStdString(); // in the spelling of the folder
        named.insert(line.file);
    }
    for (const QString& file : files)
        EXPECT_TRUE(named.contains(file)) << "no identifier leads to " << file.toStdString();
}

// From the user's interface language to the file that is loaded.
TEST(ShippedLanguages, EachLanguageIsFoundFromItsLanguageTag)
{
    const std::pair<const char*, const char*> cases[] = {
        {"de-DE", "German"},
        {"de", "German"},
        {"de-AT", "German"},
        {"de-CH", "German"},
        {"fr-FR", "French"},
        {"fr-CA", "French"},
        {"fr-BE", "French"},
        {"es-ES", "Spanish"},
        {"es-MX", "Spanish"},
        {"es-419", "Spanish"},
        {"it-IT", "Italian"},
        {"pt-BR", "Portuguese-Brazil"},
        {"pt", "Portuguese-Brazil"},
        {"pt-PT", "Portuguese-Brazil"},
        {"tr-TR", "Turkish"},
        {"ru-RU", "Russian"},
        {"pl-PL", "Polish"},
        {"nl-NL", "Dutch"},
        {"nl-BE", "Dutch"},
        {"ja-JP", "Japanese"},
        {"zh-CN", "Chinese-Simplified"},
        {"zh-Hans-CN", "Chinese-Simplified"},
        {"zh-SG", "Chinese-Simplified"},
        {"zh-TW", ""}, // Traditional Chinese is not shipped
        {"zh-HK", ""},
        {"en-US", ""},
        {"en-GB", ""},
        {"sv-SE", ""},
    };
    for (const auto& [tag, language] : cases) {
        SCOPED_TRACE(tag);
        LoadLanguageFrom(Shipped, platform::WindowsLanguageIdFor(QString::fromLatin1(tag)));
        const QString expected =
            *language ? Shipped + u'/' + QString::fromLatin1(language) + QStringLiteral(".lang.txt") : QString();
        EXPECT_EQ(LanguageFilePath(), expected);
    }
    LoadLanguageFrom(QString(), 0);
}
