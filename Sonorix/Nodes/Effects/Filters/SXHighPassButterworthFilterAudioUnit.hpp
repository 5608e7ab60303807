/*
 * Joins the high-pass parameter table to its kernel factory; both are template arguments, fixed at
 * compile time.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighPassButterworthFilterDSP.hpp"

class SXHighPassButterworthFilterAudioUnit final
    : public SXTableKernelAudioUnit<SXHighPassButterworthFilterParameters,
                                    createHighPassButterworthFilterDSP> {};
