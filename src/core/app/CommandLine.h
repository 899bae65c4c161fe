#pragma once

#include <QString>
#include <QStringList>

namespace core {

// What the program's command line asks for: velquist [FILE1 [FILE2]], --help, --version.
struct CommandLine {
    enum class Action { Start, Help, Version, Error };
    Action action = Action::Start;
    QStringList files; // Start: the files for Text #1 and Text #2, at most two
    QString output;    // Help, Version: the text for stdout; Error: the message for stderr
};

// arguments: as the program got them, its own name first.
CommandLine ParseCommandLine(const QStringList& arguments);

} // namespace core
