#include "core/app/CommandLine.h"

#include "core/app/BuildSettings.h"

#include <QCommandLineParser>

#include <cerrno>
#include <cstring>

namespace core {

namespace {

const QString Program = QStringLiteral("velquist");

QString HelpText()
{
    return QStringLiteral("Usage: %1 [FILE1 [FILE2]]\n"
                          "Compare two texts line by line.\n"
                          "\n"
                          "With two files, loads them into Text #1 and Text #2 and compares them; with one, loads\n"
                          "it into Text #1. Files are read as the Load button reads them.\n"
                          "\n"
                          "  -h, --help     show this help and exit\n"
                          "  -v, --version  show the version and exit\n"
                          "\n"
                          "As the tool of 'git difftool -t velquist':\n"
                          "  git config --global difftool.velquist.cmd 'velquist \"$LOCAL\" \"$REMOTE\"'\n"
                          "  git config --global difftool.prompt false\n")
        .arg(Program);
}

CommandLine Error(const QString& message)
{
    return {CommandLine::Action::Error,
            {},
            QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(Program, message)};
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(arguments))
        return Error(parser.errorText());
    if (parser.isSet(help))
        return {CommandLine::Action::Help, {}, HelpText()};
    if (parser.isSet(version))
        return {CommandLine::Action::Version,
                {},
                QStringLiteral("%1 (Velquist) %2\n").arg(Program, QString::fromLatin1(ProgramVersion))};
    const QStringList files = parser.positionalArguments();
    if (files.size() > 2)
        return Error(QStringLiteral("at most two files can be compared, %1 were given").arg(files.size()));
    return {CommandLine::Action::Start, files, {}};
}

int PrintCommandLineAnswer(const CommandLine& line, std::FILE* out, std::FILE* err)
{
    if (line.action == CommandLine::Action::Error) {
        std::fputs(line.output.toLocal8Bit().constData(), err);
        return 2;
    }
    const QByteArray text = line.output.toLocal8Bit();
    errno = 0;
    const bool written = std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), out) ==
                             static_cast<std::size_t>(text.size()) &&
                         std::fflush(out) == 0 && !std::ferror(out);
    if (written)
        return 0;
    const int why = errno;
    std::fprintf(err, "%s: write error%s%s\n", Program.toLocal8Bit().constData(), why ? ": " : "",
                 why ? std::strerror(why) : "");
    return 2;
}

} // namespace core
