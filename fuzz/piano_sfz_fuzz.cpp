// The piano's SFZ reader (sample names with blanks) and the loader that fills a sampler from it.

#include "FuzzSupport.hpp"

#include "TessalyPiano/Audio/EmbeddedSpacesSfz.hpp"
#include "TessalyPiano/Audio/SXSampler+EmbeddedSpaces.hpp"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SXSampler &sampler = fuzz::sampler();
    for (const auto &region : parseEmbeddedSpacesSfz({reinterpret_cast<const char *>(data), size})) {
        (void)region.rootFrequency();
    }
    fuzz::writeInput("map.sfz", data, size);
    loadSfzWithEmbeddedSpacesInSampleNames(sampler, fuzz::scratchFolder().string(), "map.sfz");
    return 0;
}
