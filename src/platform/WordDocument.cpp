#include "WordDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>

#include <stdexcept>

namespace platform {

namespace {

std::function<bool()>& installedCheck()
{
    static std::function<bool()> check;
    return check;
}

QString converter()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// A fresh profile that forbids every macro, so a document cannot run code while it converts.
void writeSafeProfile(const QString& profileDir)
{
    const QString userDir = profileDir + QStringLiteral("/user");
    QDir().mkpath(userDir);
    QFile xcu(userDir + QStringLiteral("/registrymodifications.xcu"));
    if (!xcu.open(QIODevice::WriteOnly))
        return;
    xcu.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)");
}

[[noreturn]] void fail(const std::string& fileName, const QString& why)
{
    throw std::runtime_error(fileName + ": cannot read the Word document (" + why.toStdString() + ")");
}

} // namespace

void SetWordInstalledCheck(std::function<bool()> check)
{
    installedCheck() = std::move(check);
}

bool IsWordInstalled()
{
    if (installedCheck())
        return installedCheck()();
    return !converter().isEmpty();
}

std::u16string WordDocToText(const std::string& fileName, int timeoutMs)
{
    const QString source = QString::fromStdString(fileName);
    if (!QFileInfo(source).isFile())
        fail(fileName, QStringLiteral("no such file"));
    const QString program = converter();
    if (program.isEmpty())
        fail(fileName, QStringLiteral("LibreOffice is not installed"));
    QTemporaryDir work;
    if (!work.isValid())
        fail(fileName, QStringLiteral("no temporary folder"));
    const QString profile = work.filePath(QStringLiteral("profile"));
    const QString outDir = work.filePath(QStringLiteral("out"));
    writeSafeProfile(profile);
    QDir().mkpath(outDir);

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // arguments go to the converter as they are: no shell sees the file name
    process.start(program, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                            QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--norestore"),
                            QStringLiteral("--nologo"), QStringLiteral("--nolockcheck"), QStringLiteral("--convert-to"),
                            QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), outDir,
                            QFileInfo(source).absoluteFilePath()});
    if (!process.waitForStarted(timeoutMs))
        fail(fileName, QStringLiteral("the converter did not start"));
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        fail(fileName, QStringLiteral("the converter took too long"));
    }
    QFile out(outDir + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral(".txt"));
    if (process.exitStatus() != QProcess::NormalExit || !out.open(QIODevice::ReadOnly)) {
        // the converter's own words, without its start-up warnings
        const QStringList lines = QString::fromLocal8Bit(process.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QString why = QStringLiteral("the converter gave no text");
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("Error")))
                why = line.trimmed().left(300);
        fail(fileName, why);
    }
    QByteArray bytes = out.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QStringDecoder(QStringConverter::Utf8).decode(bytes);
    return text.toStdU16String();
}

} // namespace platform
