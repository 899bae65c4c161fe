#include "core/app/AppIdentity.h"

#include "platform/FileAccess.h"
#include "platform/ProgramFile.h"
#include "platform/RunFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <sstream>

namespace core {

bool ParseVersionRecord(const std::string& text, TEXEVersionData& out)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "VELQUIST-VERSION-RECORD")
        return false;
    const std::pair<const char*, QString TEXEVersionData::*> fields[] = {
        {"CompanyName", &TEXEVersionData::CompanyName},
        {"FileDescription", &TEXEVersionData::FileDescription},
        {"FileVersion", &TEXEVersionData::FileVersion},
        {"InternalName", &TEXEVersionData::InternalName},
        {"LegalCopyright", &TEXEVersionData::LegalCopyright},
        {"LegalTrademarks", &TEXEVersionData::LegalTrademarks},
        {"OriginalFileName", &TEXEVersionData::OriginalFileName},
        {"ProductName", &TEXEVersionData::ProductName},
        {"ProductVersion", &TEXEVersionData::ProductVersion},
        {"Comments", &TEXEVersionData::Comments},
        {"PrivateBuild", &TEXEVersionData::PrivateBuild},
        {"SpecialBuild", &TEXEVersionData::SpecialBuild},
    };
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string name = line.substr(0, tab), value = line.substr(tab + 1);
        if (name == "FixedFileVersion") {
            std::istringstream v(value);
            char dot;
            v >> out.FixedFileVersion[0] >> dot >> out.FixedFileVersion[1] >> dot >> out.FixedFileVersion[2] >> dot >>
                out.FixedFileVersion[3];
            continue;
        }
        for (const auto& [field, member] : fields)
            if (name == field)
                out.*member = QString::fromStdString(value);
    }
    return true;
}

TEXEVersionData GetEXEVersionData(const QString& fileName)
{
    TEXEVersionData data;
    const auto section = platform::ReadProgramSection(fileName.toStdString(), platform::VersionSectionName);
    if (!section || !ParseVersionRecord(section->substr(0, section->find('\0')), data))
        throw VersionInfoError(
            QStringLiteral("The file \"%1\" has no version information.").arg(fileName).toStdString());
    return data;
}

bool IsFolderWritable(const QString& folder)
{
    return platform::CanMakeFileIn(QFile::encodeName(folder).toStdString());
}

QString ChooseAppDataPath(const QString& programFolder, const QString& userHome, const QString& companyName,
                          const QString& productName)
{
    // a folder another user may write to is not ours: they could replace the settings or a
    // copy's hand-over folder
    QString chosen;
    if (!programFolder.isEmpty() && IsFolderWritable(programFolder) &&
        platform::CheckPrivateFolder(QFile::encodeName(programFolder).toStdString(), false) == 0)
        chosen = programFolder.endsWith(u'/') ? programFolder : programFolder + u'/';
    if (chosen.isEmpty()) {
        const QString folder = userHome + u'/' + companyName + u'/' + productName;
        // every missing folder on the way, for this user alone (the texts compared pass through
        // it); failures show later, when writing
        const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QStringList parts = folder.split(u'/');
        QString path = folder.startsWith(u'/') ? QStringLiteral("/") : QString();
        for (const QString& part : parts) {
            if (part.isEmpty())
                continue;
            path += part + u'/';
            if (!QFileInfo::exists(path))
                QDir().mkdir(path, own);
        }
        // one made earlier, or by someone else, that others may write to: no longer
        platform::MakeFolderPrivate(QFile::encodeName(folder).toStdString());
        chosen = folder + u'/';
    }
    // what copies that ended during a write left behind there
    const std::string data = QFile::encodeName(chosen).toStdString();
    platform::SetInPlaceJournalFolder(data);
    platform::RecoverInPlaceWrites(data);
    platform::RecoverInPlaceWrites(platform::InPlaceJournalFallbackFolder());
    platform::RemoveStaleTemporaryFiles(data);
    return chosen;
}

QString FormatLineCount(qint64 count)
{
    return QLocale().toString(count);
}

QString OnlineHelpAddress(const QString& serviceHost, const QString& productName)
{
    QString name;
    for (const QChar c : productName)
        name += (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
    name.replace(u' ', u'-');
    return QStringLiteral("http://") + serviceHost + QStringLiteral("/help/") + name + u'/';
}

} // namespace core
