/*
 * Pairs the string resonator's parameter table with its kernel factory as template arguments.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXStringResonatorDSP.hpp"

class SXStringResonatorAudioUnit final
    : public SXTableKernelAudioUnit<SXStringResonatorParameters, createStringResonatorDSP> {};
