/*
 * Supplies the three-parameter table and matching kernel factory to the shared unit template.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXKorgLowPassFilterDSP.hpp"

class SXKorgLowPassFilterAudioUnit final
    : public SXTableKernelAudioUnit<SXKorgLowPassFilterParameters, createKorgLowPassFilterDSP> {};
