/*
 * Connects the ladder's parameter table with its kernel factory through template arguments.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXMoogLadderDSP.hpp"

class SXMoogLadderAudioUnit final
    : public SXTableKernelAudioUnit<SXMoogLadderParameters, createMoogLadderDSP> {};
