/*
 * Binds the equaliser's parameter table and kernel factory to the shared template.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXEqualizerFilterDSP.hpp"

class SXEqualizerFilterAudioUnit final
    : public SXTableKernelAudioUnit<SXEqualizerFilterParameters, createEqualizerFilterDSP> {};
