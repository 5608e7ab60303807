/*
 * Defines the clarinet's toolkit model, whose builder makes an stk::Clarinet with a lowest pitch
 * of 100 Hz, and the factory for its kernel.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/Clarinet/SXClarinet.hpp"

#include <stk/Clarinet.h>

const SXToolkitModel SXClarinetDSP::model{SXClarinetParameters, 440.0f, 1.0f, {},
                                    []() noexcept -> stk::Instrmnt * { return SXToolkit::build<stk::Clarinet>(100.0); }};

std::unique_ptr<SXDSPBase> createClarinetDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXClarinetDSP>(channelCount, sampleRate);
}
