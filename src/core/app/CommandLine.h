#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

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

// Writes the answer of a Help or Version command line to out, an Error's message to err, and
// returns the exit status: 0, or 2 for an Error and for an answer that could not be written
// whole (a full disk, a closed pipe), whose reason then goes to err.
int PrintCommandLineAnswer(const CommandLine& line, std::FILE* out, std::FILE* err);

} // namespace core
