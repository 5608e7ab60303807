/*
 * Specialises the shared table-driven unit with the Butterworth low-pass table and kernel factory.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowPassButterworthFilterDSP.hpp"

class SXLowPassButterworthFilterAudioUnit final
    : public SXTableKernelAudioUnit<SXLowPassButterworthFilterParameters, createLowPassButterworthFilterDSP> {
};
