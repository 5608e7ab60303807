/*
 * Joins the peaking equaliser's parameter table to its kernel factory; both are template
 * arguments, so the body stays empty.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXPeakingParametricEqualizerFilterDSP.hpp"

class SXPeakingParametricEqualizerFilterAudioUnit final
    : public SXTableKernelAudioUnit<SXPeakingParametricEqualizerFilterParameters,
                                    createPeakingParametricEqualizerFilterDSP> {};
