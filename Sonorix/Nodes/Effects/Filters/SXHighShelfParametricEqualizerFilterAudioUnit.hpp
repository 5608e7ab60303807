/*
 * Pairs the high-shelf table with the factory for its kernel, so the class needs no body of its
 * own.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighShelfParametricEqualizerFilterDSP.hpp"

class SXHighShelfParametricEqualizerFilterAudioUnit final
    : public SXTableKernelAudioUnit<SXHighShelfParametricEqualizerFilterParameters,
                                    createHighShelfParametricEqualizerFilterDSP> {};
