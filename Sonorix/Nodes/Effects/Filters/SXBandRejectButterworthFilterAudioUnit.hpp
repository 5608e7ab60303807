/*
 * Binds the band-reject parameter table and kernel factory to the shared table-driven audio unit
 * template.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXBandRejectButterworthFilterDSP.hpp"

class SXBandRejectButterworthFilterAudioUnit final
    : public SXTableKernelAudioUnit<SXBandRejectButterworthFilterParameters,
                                    createBandRejectButterworthFilterDSP> {};
