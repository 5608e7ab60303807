// The Scala scale reader, through the file loader: whatever it accepts must fill a table whose
// notes are all finite, non-negative and no higher than half the sample rate.

#include "FuzzSupport.hpp"

#include "Sonorix/Internals/Microtonality/SXTuningTable.hpp"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quiet();
    static SXTuningTable table;
    const auto path = fuzz::writeInput("scale.scl", data, size);
    if (table.scalaFile(path.string()).value_or(0) > 0) {
        for (const double f : table.tableData()) {
            if (!std::isfinite(f) || f < 0 || f > SXTuningTableBase::NYQUIST())
                std::abort();
        }
    }
    return 0;
}
