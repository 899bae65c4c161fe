#include "core/app/AppIdentity.h"

#include "platform/ProgramFile.h"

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
    QString name = folder;
    if (!name.endsWith(u'/'))
        name += u'/';
    QFile file(name + QStringLiteral("chk.tmp"));
    if (!file.open(QIODevice::ReadWrite | QIODevice::NewOnly))
        return false;
    file.close();
    file.remove();
    return true;
}

QString ChooseAppDataPath(const QString& programFolder, const QString& userHome, const QString& companyName,
                          const QString& productName)
{
    // a folder that everybody may write to is not ours: anyone could plant files there
    if (!programFolder.isEmpty() && IsFolderWritable(programFolder) &&
        !QFileInfo(programFolder).permissions().testFlag(QFileDevice::WriteOther))
        return programFolder.endsWith(u'/') ? programFolder : programFolder + u'/';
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
    return folder + u'/';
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
