// Words over one input signal (filters, distortions, range maps): parameters written into the
// module's fields, then one compute on the input.

#include "Sonorix/DSP/Distortion.hpp"
#include "Sonorix/DSP/Equalisers.hpp"
#include "Sonorix/DSP/Filters.hpp"
#include "Sonorix/DSP/LadderFilters.hpp"
#include "Sonorix/DSP/Oscillators.hpp"
#include "Sonorix/DSP/Routing.hpp"
#include "Sonorix/Patch/PatchWords.hpp"

using namespace patch::detail;

namespace {

// Each row below becomes a struct that moduleWord runs through create, init, compute and destroy,
// and the list at the end turns the structs into patch_ functions. In compute mode args[0] is the
// signal and the later arguments go to the listed fields in order, so a format needs one letter
// more than there are fields. The hilbert word is written by hand because FieldModule has just one
// output.
#define PATCH_FILTER_WORD(word, position, format, module, ...)                                                  \
    struct word##Word : FieldModule<true, sp_##module, sp_##module##_create, sp_##module##_init, sp_##module##_compute,       \
                               sp_##module##_destroy __VA_OPT__(, ) __VA_ARGS__> {                                 \
        static constexpr const char *name = #word;                                                               \
        static constexpr const char *args = format;                                                              \
        static constexpr uint32_t type = wordType(position);                                                     \
    };

// With 1000 on top of the stack and the signal under it, args[1] = 1000 goes to cutoff and args[0]
// is filtered; the step type is 32 + 2 = 34. Fields are rewritten at every compute step, so a
// parameter may change from sample to sample.
PATCH_FILTER_WORD(butlp, 32, "ff", butlp, &sp_butlp::cutoff)
PATCH_FILTER_WORD(buthp, 31, "ff", buthp, &sp_buthp::cutoff)
PATCH_FILTER_WORD(butbp, 29, "fff", butbp, &sp_butbp::freq, &sp_butbp::bandwidth)
PATCH_FILTER_WORD(butbr, 30, "fff", butbr, &sp_butbr::freq, &sp_butbr::bandwidth)
PATCH_FILTER_WORD(tone, 186, "ff", tone, &sp_tone::cutoff)
PATCH_FILTER_WORD(atone, 15, "ff", atone, &sp_atone::cutoff)
PATCH_FILTER_WORD(dcblk, 41, "f", dcblock)
PATCH_FILTER_WORD(moogladder, 108, "fff", moogladder, &sp_moogladder::freq, &sp_moogladder::res)
PATCH_FILTER_WORD(wpkorg35, 202, "ffff", wpkorg35, &sp_wpkorg35::cutoff, &sp_wpkorg35::res,
                  &sp_wpkorg35::saturation)
PATCH_FILTER_WORD(lpf18, 98, "ffff", lpf18, &sp_lpf18::cutoff, &sp_lpf18::res, &sp_lpf18::distortion)
PATCH_FILTER_WORD(reson, 142, "fff", reson, &sp_reson::freq, &sp_reson::bandwidth)
PATCH_FILTER_WORD(mode, 107, "fff", mode, &sp_mode::freq, &sp_mode::q)
PATCH_FILTER_WORD(eqfil, 56, "ffff", eqfil, &sp_eqfil::freq, &sp_eqfil::bandwidth, &sp_eqfil::gain)
PATCH_FILTER_WORD(pareq, 121, "fffff", pareq, &sp_pareq::freq, &sp_pareq::gain, &sp_pareq::q, &sp_pareq::mode)
PATCH_FILTER_WORD(dist, 44, "fffff", dist, &sp_dist::pregain, &sp_dist::postgain, &sp_dist::positive_shape,
                  &sp_dist::negative_shape)
PATCH_FILTER_WORD(bitcrush, 21, "fff", bitcrush, &sp_bitcrush::bit_depth, &sp_bitcrush::sample_rate)
PATCH_FILTER_WORD(saturator, 151, "fff", saturator, &sp_saturator::drive, &sp_saturator::dcoffset)
PATCH_FILTER_WORD(clip, 35, "ff", clip, &sp_clip::limit)
PATCH_FILTER_WORD(pdhalf, 123, "ff", pdhalf, &sp_pdhalf::amount)
PATCH_FILTER_WORD(scale, 154, "fff", scale, &sp_scale::min, &sp_scale::max)
PATCH_FILTER_WORD(biscale, 20, "fff", biscale, &sp_biscale::min, &sp_biscale::max)
#undef PATCH_FILTER_WORD

/// Both quadrature outputs, the module's first one pushed first.
struct hilbertWord {
    using Record = sp_hilbert;
    static constexpr const char *name = "hilbert";
    static constexpr const char *args = "f";
    static constexpr uint32_t type = wordType(83);
    // moduleWord pushes this many values, so it must match the slots that compute fills.
    static constexpr int outputs = 2;
    static int create(sp_hilbert **r) { return sp_hilbert_create(r); }
    static int destroy(sp_hilbert **r) { return sp_hilbert_destroy(r); }
    // moduleWord has already popped the argument. Any result but SP_OK makes it destroy the
    // record, after which the step pushes 0.0 twice.
    static int init(patcher_data *pd, sp_hilbert *r, const float *, const char *const *)
    {
        return sp_hilbert_init(pd->sp, r);
    }
    static void compute(patcher_data *pd, sp_hilbert *r, const float *args, float *out) noexcept
    {
        float in = args[0];
        // out[1] is pushed last and so ends on top of the stack.
        sp_hilbert_compute(pd->sp, r, &in, &out[0], &out[1]);
    }
};

} // namespace

// These definitions stand outside the unnamed namespace so that they link with the declarations in
// PatchWords.hpp.
PATCH_WORD_OF(butlp)
PATCH_WORD_OF(buthp)
PATCH_WORD_OF(butbp)
PATCH_WORD_OF(butbr)
PATCH_WORD_OF(tone)
PATCH_WORD_OF(atone)
PATCH_WORD_OF(dcblk)
PATCH_WORD_OF(moogladder)
PATCH_WORD_OF(wpkorg35)
PATCH_WORD_OF(lpf18)
PATCH_WORD_OF(reson)
PATCH_WORD_OF(mode)
PATCH_WORD_OF(eqfil)
PATCH_WORD_OF(pareq)
PATCH_WORD_OF(hilbert)
PATCH_WORD_OF(dist)
PATCH_WORD_OF(bitcrush)
PATCH_WORD_OF(saturator)
PATCH_WORD_OF(clip)
PATCH_WORD_OF(pdhalf)
PATCH_WORD_OF(scale)
PATCH_WORD_OF(biscale)
