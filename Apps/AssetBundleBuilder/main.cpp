// tessaly-assets: writes the piano's asset bundle into the folder given.

#include "Apps/AssetBundleBuilder/AssetBundle.hpp"

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessaly-assets <bundle folder>\n");
        return 2;
    }
    try {
        AssetBundle::build(argv[1]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tessaly-assets: %s\n", error.what());
        return 1;
    }
    return 0;
}
