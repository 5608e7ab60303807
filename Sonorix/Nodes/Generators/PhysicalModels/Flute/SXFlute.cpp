/*
 * Supplies the flute's model, its parameter table and a builder for the toolkit instrument, to the
 * kernel that the factory below initialises.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/Flute/SXFlute.hpp"

#include <stk/Flute.h>

const SXToolkitModel SXFluteDSP::model{SXFluteParameters, 440.0f, 1.0f, {},
                                    []() noexcept -> stk::Instrmnt * { return SXToolkit::build<stk::Flute>(100.0); }};

std::unique_ptr<SXDSPBase> createFluteDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXFluteDSP>(channelCount, sampleRate);
}
