#pragma once

#include <QString>

#include <functional>

class TAppForm;

// How RunProgram starts; the program itself takes the defaults.
struct StartupOptions {
    // where settings.ini and the hand-over files go when it is writable; empty: the program's
    // folder for a portable copy or a build, the user's data folder for an installed program
    QString programFolder;
    // called once the main window is shown and the files of the command line are opened
    std::function<void(TAppForm&)> started;
    // whether the update check may reach the maker's service (tests keep it away)
    bool contactService = true;
};

// The program: reads the command line (--help and --version answer on stdout without opening a
// window; a wrong one is reported on stderr with status 2), makes the application and the main
// window, loads the files given into the panes and compares them, and runs until the end.
int RunProgram(int argc, char** argv, const StartupOptions& start = {});
