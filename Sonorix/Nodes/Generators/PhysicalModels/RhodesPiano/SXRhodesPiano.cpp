/*
 * Binds the shared toolkit kernel to stk::Rhodey: the model supplies the FM waves and the build
 * function, and the factory returns an initialised kernel.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/RhodesPiano/SXRhodesPiano.hpp"

#include <stk/Rhodey.h>

const SXToolkitModel SXRhodesPianoDSP::model{SXRhodesPianoParameters, 110.0f, 0.5f, SXFMRawWaves,
                                    []() noexcept -> stk::Instrmnt * { return SXToolkit::build<stk::Rhodey>(); }};

std::unique_ptr<SXDSPBase> createRhodesPianoDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXRhodesPianoDSP>(channelCount, sampleRate);
}
