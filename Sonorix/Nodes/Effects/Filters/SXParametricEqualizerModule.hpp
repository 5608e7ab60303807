#pragma once

// The module of the three parametric equaliser kinds: `sp_pareq` fed frequency, gain and q,
// its mode (0 peaking, 1 low shelf, 2 high shelf) written once, so a kernel keeps its shape.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/Equalisers.hpp"

template <int Mode>
struct SXParametricEqualizerModule
    : SXModuleFunctions<sp_pareq, sp_pareq_create, sp_pareq_init, sp_pareq_compute, sp_pareq_destroy> {
    static void apply(sp_pareq &module, const float *values) noexcept
    {
        module.freq = values[0];
        module.gain = values[1];
        module.q = values[2];
    }
    static void prepare(sp_pareq &module) noexcept { module.mode = float(Mode); }
};
