#include "TessalyRender.hpp"

#include <cstdio>
#include <iostream>
#include <unistd.h>

int main(int argc, char **argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return TessalyRender::run(arguments, std::cout, std::cerr, isatty(fileno(stderr)) != 0);
}
