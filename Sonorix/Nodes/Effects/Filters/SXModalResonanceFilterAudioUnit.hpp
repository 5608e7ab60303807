/*
 * Gives the shared unit template the resonator's two-parameter table and its kernel factory.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXModalResonanceFilterDSP.hpp"

class SXModalResonanceFilterAudioUnit final
    : public SXTableKernelAudioUnit<SXModalResonanceFilterParameters, createModalResonanceFilterDSP> {};
