// The sampler node's SFZ loader: map lines, opcodes and the samples they name.

#include "FuzzSupport.hpp"

#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SXSampler &sampler = fuzz::sampler();
    sampler.loadSFZ(fuzz::writeInput("map.sfz", data, size));
    return 0;
}
