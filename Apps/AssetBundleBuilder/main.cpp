// tessaly-assets: writes the piano's asset bundle into the folder given, with the recorded piano
// from the sample cache when it holds the checked packages.

#include "Apps/AssetBundleBuilder/AssetBundle.hpp"

#include <cstdio>
#include <exception>
#include <optional>

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: tessaly-assets <bundle folder> [<sample cache folder>]\n");
        return 2;
    }
    try {
        const auto cache = argc == 3 ? std::optional<std::filesystem::path>(argv[2]) : std::nullopt;
        if (AssetBundle::build(argv[1], cache) == AssetBundle::Piano::recorded) {
            std::printf("tessaly-assets: the piano layer is the recorded grand\n");
        } else {
            std::printf("tessaly-assets: no recorded piano samples in %s (fetched by scripts/install-deps.sh "
                        "when online); the piano layer is the synthesised piano\n",
                        cache ? cache->c_str() : "(no sample cache given)");
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tessaly-assets: %s\n", error.what());
        return 1;
    }
    return 0;
}
