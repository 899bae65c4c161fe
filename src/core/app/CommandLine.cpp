#include "core/app/CommandLine.h"

#include "core/app/BuildSettings.h"

#include <QCommandLineParser>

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

} // namespace core
