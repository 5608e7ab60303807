/*
 * Binds the formant parameter table and kernel factory to the shared template.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXFormantFilterDSP.hpp"

class SXFormantFilterAudioUnit final
    : public SXTableKernelAudioUnit<SXFormantFilterParameters, createFormantFilterDSP> {};
