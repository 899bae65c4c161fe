#include "WordDocument.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace platform {

namespace {

QString converter()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// A fresh profile that forbids every macro and every fetch of linked content: links to images
// or other files are not followed, links are never updated, and the network goes to a proxy
// that is not there. False when it cannot be written whole.
bool writeSafeProfile(const QString& profileDir)
{
    const QString userDir = profileDir + QStringLiteral("/user");
    if (!QDir().mkpath(userDir))
        return false;
    QFile xcu(userDir + QStringLiteral("/registrymodifications.xcu"));
    if (!xcu.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    auto item = [](const char* path, const char* name, const char* value) {
        return QByteArray("<item oor:path=\"") + path + "\"><prop oor:name=\"" + name + "\" oor:op=\"fuse\"><value>" +
               value + "</value></prop></item>\n";
    };
    const char* security = "/org.openoffice.Office.Common/Security/Scripting";
    const char* inet = "/org.openoffice.Inet/Settings";
    QByteArray text = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
)";
    text += item(security, "MacroSecurityLevel", "3");
    text += item(security, "DisableMacrosExecution", "true");
    text += item(security, "BlockUntrustedRefererLinks", "true");
    text += item("/org.openoffice.Office.Writer/Content/Update", "Link", "0");
    text += item(inet, "ooInetProxyType", "2");
    for (const char* scheme : {"HTTP", "HTTPS", "FTP"}) {
        text += item(inet, (QByteArray("ooInet") + scheme + "ProxyName").constData(), "127.0.0.1");
        text += item(inet, (QByteArray("ooInet") + scheme + "ProxyPort").constData(), "9");
    }
    text += item(inet, "ooInetNoProxy", "");
    text += item("/org.openoffice.Office.Common/Misc", "FirstRun", "false");
    text += "</oor:items>\n";
    const bool written = xcu.write(text) == text.size() && xcu.flush();
    xcu.close();
    return written && xcu.error() == QFileDevice::NoError;
}

// The variable that marks every process of one conversion: the converter's environment passes
// to all it starts, also to a process that leaves its group and its parent.
constexpr const char* MarkName = "VELQUIST_CONVERSION";

struct ProcessEntry {
    pid_t pid, parent, group;
};

// The running processes (zombies left out).
std::vector<ProcessEntry> runningProcesses()
{
    std::vector<ProcessEntry> list;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.read(4096);
        // pid (comm) state ppid pgrp ...
        const auto close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[0] != "X")
            list.push_back({static_cast<pid_t>(pid.toLongLong()), static_cast<pid_t>(fields[1].toLongLong()),
                            static_cast<pid_t>(fields[2].toLongLong())});
    }
    return list;
}

bool carriesMark(pid_t pid, const QByteArray& mark)
{
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = environ.readAll();
    return all.startsWith(mark + '\0') || all.contains('\0' + mark + '\0');
}

// The processes of a conversion still running: every process that carries the conversion's
// mark (its environment passes to all the converter starts), and everything below those. A
// process id alone is never taken as a sign: the converter's may have been given to another
// program once it ended (another copy's converter, in a group of its own, too).
std::vector<pid_t> conversionProcesses(const QByteArray& mark)
{
    const std::vector<ProcessEntry> all = runningProcesses();
    std::vector<pid_t> found;
    auto has = [&](pid_t pid) { return std::find(found.begin(), found.end(), pid) != found.end(); };
    for (const ProcessEntry& p : all)
        if (p.pid != ::getpid() && carriesMark(p.pid, mark))
            found.push_back(p.pid);
    for (bool grew = true; grew;) { // and their descendants
        grew = false;
        for (const ProcessEntry& p : all)
            if (!has(p.pid) && has(p.parent) && p.pid != ::getpid()) {
                found.push_back(p.pid);
                grew = true;
            }
    }
    return found;
}

// Ends every process of the conversion, then removes the work folder, which a process still
// running could make again.
class ConversionCleanup {
public:
    ConversionCleanup(QProcess& process, QTemporaryDir& work, QByteArray mark)
        : FProcess(process), FWork(work), FMark(std::move(mark))
    {
    }
    ~ConversionCleanup()
    {
        if (FConverter > 0) {
            // first held still (nothing new is started meanwhile, and what the converter
            // started stays below it), then ended
            std::vector<pid_t> stopped;
            for (int round = 0; round < 50; ++round) {
                bool added = false;
                for (const pid_t pid : conversionProcesses(FMark))
                    if (std::find(stopped.begin(), stopped.end(), pid) == stopped.end()) {
                        ::kill(pid, SIGSTOP);
                        stopped.push_back(pid);
                        added = true;
                    }
                if (!added)
                    break;
            }
            // while the converter has not been waited for, its id is still its own, and its
            // group's: what is left of the group (a process that cleared its environment) ends
            if (FProcess.state() != QProcess::NotRunning)
                ::kill(-FConverter, SIGKILL);
            for (const pid_t pid : stopped)
                ::kill(pid, SIGKILL);
            if (FProcess.state() != QProcess::NotRunning)
                FProcess.waitForFinished(5000);
            for (int i = 0; i < 500; ++i) {
                const std::vector<pid_t> left = conversionProcesses(FMark);
                if (left.empty())
                    break;
                for (const pid_t pid : left)
                    ::kill(pid, SIGKILL);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        for (int i = 0; i < 3 && QFileInfo::exists(FWork.path()); ++i)
            QDir(FWork.path()).removeRecursively();
    }
    // the converter has started: its id is its group's
    void Started() { FConverter = static_cast<pid_t>(FProcess.processId()); }

private:
    QProcess& FProcess;
    QTemporaryDir& FWork;
    QByteArray FMark;
    pid_t FConverter = 0;
};

[[noreturn]] void fail(const std::string& fileName, const QString& why)
{
    // named by what it is: the same converter reads Word, OpenDocument, RTF and HTML
    const auto dot = fileName.find_last_of("./");
    std::string ext = dot != std::string::npos && fileName[dot] == '.' ? fileName.substr(dot) : std::string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const char* kind = ext == ".odt"                     ? "OpenDocument text"
                       : ext == ".rtf"                   ? "RTF document"
                       : ext == ".html" || ext == ".htm" ? "HTML document"
                                                         : "Word document";
    throw std::runtime_error(fileName + ": cannot read the " + kind + " (" + why.toStdString() + ")");
}

} // namespace

std::u16string WordDocToText(const std::string& fileName, int timeoutMs, std::uint64_t maxBytes,
                             const std::atomic<bool>* cancel)
{
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0)
        fail(fileName, QStringLiteral("no such file"));
    if (!S_ISREG(st.st_mode))
        fail(fileName, QStringLiteral("not a regular file"));
    const QString program = converter();
    if (program.isEmpty())
        fail(fileName, QStringLiteral("LibreOffice is not installed"));
    QTemporaryDir work;
    if (!work.isValid() ||
        !QFile::setPermissions(work.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        fail(fileName, QStringLiteral("no private temporary folder"));
    // a name that is not UTF-8 cannot be passed on as text: the converter gets a link to it
    QString source = QString::fromStdString(fileName);
    if (source.toStdString() != fileName) {
        const auto dot = fileName.find_last_of("./");
        const std::string suffix = dot != std::string::npos && fileName[dot] == '.' ? fileName.substr(dot) : "";
        const QString link = work.filePath(QStringLiteral("document") + QString::fromLatin1(suffix.c_str()));
        const std::string target =
            fileName.front() == '/' ? fileName : QDir::currentPath().toStdString() + '/' + fileName;
        if (suffix.find_first_not_of(".abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") !=
                std::string::npos ||
            ::symlink(target.c_str(), QFile::encodeName(link).constData()) != 0)
            fail(fileName, QStringLiteral("no private temporary folder"));
        source = link;
    }
    const QFileInfo sourceInfo(source);
    const QString profile = work.filePath(QStringLiteral("profile"));
    const QString outDir = work.filePath(QStringLiteral("out"));
    if (!writeSafeProfile(profile))
        fail(fileName, QStringLiteral("cannot write the converter's safety settings"));
    if (!QDir().mkpath(outDir))
        fail(fileName, QStringLiteral("no private temporary folder"));

    QProcess process;
    static std::atomic<unsigned> conversions{0};
    const QByteArray mark = QByteArray(MarkName) + '=' + QByteArray::number(::getpid()) + '-' +
                            QByteArray::number(++conversions) + '-' +
                            QByteArray::number(QRandomGenerator::global()->generate());
    ConversionCleanup cleanup(process, work, mark); // ended before the folder is removed
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(MarkName), QString::fromLatin1(mark.mid(mark.indexOf('=') + 1)));
    process.setProcessEnvironment(environment);
    // a group of its own, so that every process the converter starts can be ended with it; and
    // the parent of every orphan below it, so that none escapes while it runs
    // and bounded: its memory (a crafted document makes it grow without end), and the size of
    // every file it writes (the text one byte past what is taken, so that too large shows)
    const rlim_t fileLimit = static_cast<rlim_t>(
        std::clamp<std::uint64_t>(maxBytes + 1, ConverterMinFileBytes, std::numeric_limits<rlim_t>::max() / 2));
    process.setChildProcessModifier([fileLimit] {
        ::setsid();
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        const rlimit memory{ConverterMemoryBytes, ConverterMemoryBytes};
        ::setrlimit(RLIMIT_AS, &memory);
        const rlimit files{fileLimit, fileLimit};
        ::setrlimit(RLIMIT_FSIZE, &files);
    });
    process.setProcessChannelMode(QProcess::MergedChannels);
    // arguments go to the converter as they are: no shell sees the file name
    QStringList arguments{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                          QStringLiteral("--headless"),
                          QStringLiteral("--invisible"),
                          QStringLiteral("--norestore"),
                          QStringLiteral("--nologo"),
                          QStringLiteral("--nolockcheck")};
    // a web page is opened as a text document, whose text the plain-text filter can write
    const QString suffix = sourceInfo.suffix().toLower();
    if (suffix == QStringLiteral("html") || suffix == QStringLiteral("htm"))
        arguments << QStringLiteral("--infilter=HTML (StarWriter)");
    arguments << QStringLiteral("--convert-to") << QStringLiteral("txt:Text (encoded):UTF8")
              << QStringLiteral("--outdir") << outDir << sourceInfo.absoluteFilePath();
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        fail(fileName, QStringLiteral("the converter did not start"));
    cleanup.Started();
    // waited for in short steps, so that a cancel ends it at once; of what it says, only the
    // last words are kept
    QByteArray said;
    QElapsedTimer running;
    running.start();
    while (!process.waitForFinished(50)) {
        said += process.readAll();
        if (said.size() > ConverterMessageBytes)
            said = said.right(ConverterMessageBytes);
        if (process.state() == QProcess::NotRunning)
            break;
        if (cancel && cancel->load())
            throw ConversionCancelled(fileName + ": the conversion was cancelled");
        if (running.elapsed() > timeoutMs)
            fail(fileName, QStringLiteral("the converter took too long"));
    }
    said += process.readAll();
    QFile out(outDir + u'/' + sourceInfo.completeBaseName() + QStringLiteral(".txt"));
    if (out.exists() && static_cast<std::uint64_t>(out.size()) > maxBytes)
        fail(fileName, QStringLiteral("its text is too large"));
    if (process.exitStatus() != QProcess::NormalExit || !out.open(QIODevice::ReadOnly)) {
        // the converter's own words, without its start-up warnings
        const QStringList lines = QString::fromLocal8Bit(said).split(u'\n', Qt::SkipEmptyParts);
        QString why = QStringLiteral("the converter gave no text");
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("Error")))
                why = line.trimmed().left(300);
        fail(fileName, why);
    }
    if (static_cast<std::uint64_t>(out.size()) > maxBytes)
        fail(fileName, QStringLiteral("its text is too large"));
    QByteArray bytes = out.readAll();
    if (out.error() != QFileDevice::NoError)
        fail(fileName, out.errorString());
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QStringDecoder(QStringConverter::Utf8).decode(bytes);
    return text.toStdU16String();
}

} // namespace platform
