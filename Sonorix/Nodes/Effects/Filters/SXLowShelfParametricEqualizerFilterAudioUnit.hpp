/*
 * Selects the low-shelf table and the factory that goes with it; the two must describe the same
 * parameters in order.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowShelfParametricEqualizerFilterDSP.hpp"

class SXLowShelfParametricEqualizerFilterAudioUnit final
    : public SXTableKernelAudioUnit<SXLowShelfParametricEqualizerFilterParameters,
                                    createLowShelfParametricEqualizerFilterDSP> {};
