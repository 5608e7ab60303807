/*
 * Pairs this filter's parameter table with its kernel factory as template arguments.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXRolandTB303FilterDSP.hpp"

class SXRolandTB303FilterAudioUnit final
    : public SXTableKernelAudioUnit<SXRolandTB303FilterParameters, createRolandTB303FilterDSP> {};
