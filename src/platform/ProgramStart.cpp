#include "ProgramStart.h"

#include <QProcess>
#include <QString>

namespace platform {

namespace {

std::function<bool(const std::string&)>& starter()
{
    static std::function<bool(const std::string&)> replacement;
    return replacement;
}

} // namespace

void SetProgramStarter(std::function<bool(const std::string&)> replacement)
{
    starter() = std::move(replacement);
}

bool StartProgram(const std::string& programFile)
{
    if (starter())
        return starter()(programFile);
    // the file itself is run, never a shell: its name cannot be read as a command
    return QProcess::startDetached(QString::fromStdString(programFile), {});
}

} // namespace platform
