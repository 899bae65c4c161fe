#include "core/app/Translation.h"

#include "core/files/TextLines.h"
#include "platform/CodePage.h"
#include "platform/ProgramFile.h"
#include "platform/UiLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace core {

namespace {

QString FLanguagesPath;
QStringList FLanguageFiles;
QString FLanguageFilePath;
QStringList FTranslationLines;

// "LanguageCodes.csv": a byte-order mark decides; otherwise UTF-8 when it is valid UTF-8, else
// the ANSI code page. A file that cannot be read counts as empty.
QStringList ReadLanguageCodes(const QString& fileName)
{
    try {
        const DecodedText decoded =
            ReadDecodedFile(QFile::encodeName(fileName).toStdString(), platform::AnsiCodePage().c_str());
        return SplitTextLines(QStringView(decoded.text.data(), static_cast<qsizetype>(decoded.text.size())));
    } catch (const std::exception&) {
        return {};
    }
}

// The file name that LanguageCodes.csv gives for the language; empty when no line does.
QString WantedFileName(const QStringList& csvLines, std::uint16_t languageId)
{
    const QString id = QString::number(languageId);
    for (const QString& line : csvLines) {
        const qsizetype comma = line.indexOf(u',');
        if (comma < 0)
            continue;
        if (TrimBlanks(line.left(comma)) == id)
            return TrimBlanks(line.mid(comma + 1));
    }
    return {};
}

// A language file: UTF-8, a leading byte-order mark skipped, lines ended by CR LF or LF.
QStringList ReadLanguageFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open the language file \"" + fileName.toStdString() +
                                 "\": " + file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("Cannot read the language file \"" + fileName.toStdString() +
                                 "\": " + file.errorString().toStdString());
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    return SplitTextLines(text);
}

} // namespace

void ListLanguageFiles(const QString& folder)
{
    // name filters match without regard to case; no dot is needed before "lang.txt"
    const QDir dir(folder, QStringLiteral("*lang.txt"), QDir::Name, QDir::Files | QDir::Hidden | QDir::System);
    FLanguageFiles << dir.entryList();
}

void LoadLanguageFrom(const QString& languagesPath, std::uint16_t languageId)
{
    FLanguagesPath = languagesPath;
    FLanguageFiles.clear();
    FLanguageFilePath.clear();
    FTranslationLines.clear();
    QString fileName;

    if (!languagesPath.isEmpty() && QFileInfo(languagesPath).isDir()) {
        ListLanguageFiles(languagesPath);
        const QString codes = languagesPath + QStringLiteral("/LanguageCodes.csv");
        if (QFileInfo(codes).isFile()) {
            const QString wanted = WantedFileName(ReadLanguageCodes(codes), languageId).toLower();
            for (const QString& name : std::as_const(FLanguageFiles))
                if (name.toLower() == wanted) {
                    fileName = name; // opened under the listed spelling
                    break;
                }
        }
    }

    if (fileName.isEmpty())
        return; // every text stays English
    const QString path = languagesPath + u'/' + fileName;
    if (!QFileInfo(path).isFile())
        return;
    FLanguageFilePath = path;
    FTranslationLines = ReadLanguageFile(path);
}

void LoadLanguage()
{
    const std::string dataFolder = platform::ProgramDataFolder(QCoreApplication::applicationDirPath().toStdString());
    LoadLanguageFrom(QString::fromStdString(dataFolder) + QStringLiteral("/Languages"),
                     platform::UserDefaultUILanguage());
}

QString Translate(const QString& text)
{
    if (FLanguageFilePath.isEmpty())
        return text;
    const QString key = u'{' + text + u'}';
    for (const QString& line : std::as_const(FTranslationLines))
        if (line.startsWith(key)) { // with regard to case
            // the whole key is cut off, also when the English text holds a "}" itself
            const QString rest = line.mid(key.size());
            return rest.isEmpty() ? text : rest;
        }
    return text;
}

const QString& LanguagesPath()
{
    return FLanguagesPath;
}

const QStringList& LanguageFiles()
{
    return FLanguageFiles;
}

const QString& LanguageFilePath()
{
    return FLanguageFilePath;
}

const QStringList& TranslationLines()
{
    return FTranslationLines;
}

} // namespace core
