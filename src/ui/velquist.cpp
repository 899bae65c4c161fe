// Velquist: compares two texts line by line.

#include "ui/Startup.h"

int main(int argc, char** argv)
{
    return RunProgram(argc, argv);
}
