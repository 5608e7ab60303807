#include "TessalyRender.hpp"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <unistd.h>

int main(int argc, char **argv)
{
    // A write past a limit on file size (`ulimit -f`) fails instead of ending the program, so
    // that the render removes its file and says so, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return TessalyRender::run(arguments, std::cout, std::cerr, isatty(fileno(stderr)) != 0);
}
