/*
 * Binds the shared toolkit kernel to stk::TubeBell: the model pairs the build function with the FM
 * waves it needs, and the factory returns an initialised kernel.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/TubularBells/SXTubularBells.hpp"

#include <stk/TubeBell.h>

const SXToolkitModel SXTubularBellsDSP::model{SXTubularBellsParameters, 110.0f, 0.5f, SXFMRawWaves,
                                    []() noexcept -> stk::Instrmnt * { return SXToolkit::build<stk::TubeBell>(); }};

std::unique_ptr<SXDSPBase> createTubularBellsDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXTubularBellsDSP>(channelCount, sampleRate);
}
