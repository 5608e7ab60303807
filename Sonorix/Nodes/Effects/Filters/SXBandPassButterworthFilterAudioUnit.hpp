/*
 * Binds the band-pass parameter table and kernel factory to the shared table-driven audio unit
 * template.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXBandPassButterworthFilterDSP.hpp"

class SXBandPassButterworthFilterAudioUnit final
    : public SXTableKernelAudioUnit<SXBandPassButterworthFilterParameters,
                                    createBandPassButterworthFilterDSP> {};
