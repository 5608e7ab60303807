/*
 * Pairs the three-pole low-pass filter's parameter table with its kernel factory as template
 * arguments.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXThreePoleLowpassFilterDSP.hpp"

class SXThreePoleLowpassFilterAudioUnit final
    : public SXTableKernelAudioUnit<SXThreePoleLowpassFilterParameters, createThreePoleLowpassFilterDSP> {};
