// System-sampler preset files: the property-list reader, then the sampler building an
// instrument from what it accepts. A refused file must leave the sampler's preset unchanged.

#include "FuzzSupport.hpp"

#include "Platform/AVFoundation/SystemInstruments/AUSampler.hpp"
#include "Platform/Foundation/NSError.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quiet();
    static const auto unit = AUAudioUnit::make<AUSampler>(AudioComponentDescription{});
    const auto path = fuzz::writeInput("input.aupreset", data, size);
    const auto before = unit->classInfo();
    try {
        unit->loadInstrument(path);
    } catch (const NSError &) {
        if (unit->classInfo() != before)
            std::abort();
    }
    return 0;
}
