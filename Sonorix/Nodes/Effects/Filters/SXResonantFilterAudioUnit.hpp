/*
 * Pairs the resonant filter's parameter table with its kernel factory as template arguments.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXResonantFilterDSP.hpp"

class SXResonantFilterAudioUnit final
    : public SXTableKernelAudioUnit<SXResonantFilterParameters, createResonantFilterDSP> {};
