// Delay, reverb, effect and routing words sound exactly like their modules; their edge cases;
// convolution that refuses its partition stays silent; line sizes obey the table-size limit.

#include "Sonorix/DSP/CostelloReverb.hpp"
#include "Sonorix/DSP/Delays.hpp"
#include "Sonorix/DSP/Dynamics.hpp"
#include "Sonorix/DSP/Envelopes.hpp"
#include "Sonorix/DSP/Equalisers.hpp"
#include "Sonorix/DSP/Granular.hpp"
#include "Sonorix/DSP/LadderFilters.hpp"
#include "Sonorix/DSP/PhaserAutoWah.hpp"
#include "Sonorix/DSP/PitchTracking.hpp"
#include "Sonorix/DSP/Reverberators.hpp"
#include "Sonorix/DSP/Routing.hpp"
#include "Sonorix/DSP/SampleReaders.hpp"
#include "Sonorix/DSP/Triggers.hpp"
#include "tests/Sonorix/Patch/WordRows.hpp"

#include <gtest/gtest.h>

namespace {

using namespace patchtest;

/// One-input module with plain init and fields set by `fields`.
template <class R>
std::vector<float> filter(sp_data *sp, int (*create)(R **), int (*init)(sp_data *, R *),
                          int (*compute)(sp_data *, R *, float *, float *) noexcept, int (*destroy)(R **),
                          const std::function<void(R *)> &fields)
{
    // The arguments come in the order create, init, compute, destroy, while `drive` wants destroy
    // second. The two lambdas capture by reference, which holds because `drive` finishes before
    // this function returns. The fields are set before each sample's compute, after init, so they
    // win over init's defaults.
    return drive<R>(sp, create, destroy, [&](R *r) { init(sp, r); },
                    [&](R *r, int n, float *o) {
                        fields(r);
                        float in = signal(n);
                        compute(sp, r, &in, o);
                    });
}

// Expands to the four function names in the order `filter` takes them. It fits modules with one
// input and an init of just `sp` and the module; a row that needs a size, a table or a second
// input calls `drive` itself.
#define FILTER(m) sp_##m##_create, sp_##m##_init, sp_##m##_compute, sp_##m##_destroy

TEST(PatchEffectWords, EachWordSoundsLikeItsModuleSampleForSample)
{
    // In the programs, register 0 carries `signal`, register 1 `trigger` and register 3 `signal2`;
    // register 2 carries the row's fifth value, such as 0.03 for allpass. The references have to
    // use the same sources in the same roles. A row with two outputs says 2 both in its fourth
    // item and in the last argument of `drive`.
    checkRows({
        {"diode", "", "0 p 1200 0.6 diode", 1, 0, "1200 0.6 diode", "Not enough arguments for diode\n",
         [](sp_data *sp) { return filter<sp_diode>(sp, FILTER(diode), [](auto *r) { r->freq = 1200, r->res = 0.6f; }); }},
        {"streson", "", "0 p 330 0.7 streson", 1, 0, "330 0.7 streson", "Not enough arguments for streson\n",
         [](sp_data *sp) {
             return filter<sp_streson>(sp, FILTER(streson), [](auto *r) { r->freq = 330, r->feedback = 0.7f; });
         }},
        {"jcrev", "", "0 p jcrev", 1, 0, "jcrev", "Not enough arguments for jcrev\n",
         [](sp_data *sp) { return filter<sp_jcrev>(sp, FILTER(jcrev), [](auto *) {}); }},
        {"peaklim", "", "0 p 0.01 0.1 -6 peaklim", 1, 0, "0.01 0.1 -6 peaklim", "Not enough arguments for peaklim\n",
         [](sp_data *sp) {
             return filter<sp_peaklim>(sp, FILTER(peaklim),
                                       [](auto *r) { r->attack = 0.01f, r->release = 0.1f, r->threshold = -6; });
         }},
        {"autowah", "", "0 p 0.5 0.7 80 autowah", 1, 0, "0.5 0.7 80 autowah", "Not enough arguments for autowah\n",
         [](sp_data *sp) {
             // The parameters of this module are pointers, so values are written through them.
             // This is possible only once init has given them a target, and the fields are set
             // after it.
             return filter<sp_autowah>(sp, FILTER(autowah),
                                       [](auto *r) { *r->level = 0.5f, *r->wah = 0.7f, *r->wet_dry = 80; });
         }},
        {"pshift", "", "0 p 3 1000 200 pshift", 1, 0, "3 1000 200 pshift", "Not enough arguments for pshift\n",
         [](sp_data *sp) {
             return filter<sp_pshift>(sp, FILTER(pshift),
                                      [](auto *r) { *r->shift = 3, *r->window = 1000, *r->crossfade = 200; });
         }},
        {"allpass", "", "0 p 0.8 2 p allpass", 1, 0.03f, "0.8 0.03 allpass", "Not enough arguments for allpass\n",
         [](sp_data *sp) {
             // 0.03 is an argument of init, so it is not among the values set per sample. The
             // reverberation time 0.8 is a field and is written before each compute. The program
             // passes 0.03 as `2 p`, the reference as a literal, and the two have to agree.
             return drive<sp_allpass>(sp, sp_allpass_create, sp_allpass_destroy,
                                      [&](auto *r) { sp_allpass_init(sp, r, 0.03f); },
                                      [&](auto *r, int n, float *o) {
                                          r->rev_time = 0.8f;
                                          float in = signal(n);
                                          sp_allpass_compute(sp, r, &in, o);
                                      });
         }},
        {"comb", "", "0 p 0.9 2 p comb", 1, 0.02f, "0.9 0.02 comb", "Not enough arguments for comb\n",
         [](sp_data *sp) {
             return drive<sp_comb>(sp, sp_comb_create, sp_comb_destroy, [&](auto *r) { sp_comb_init(sp, r, 0.02f); },
                                   [&](auto *r, int n, float *o) {
                                       r->rev_time = 0.9f;
                                       float in = signal(n);
                                       sp_comb_compute(sp, r, &in, o);
                                   });
         }},
        {"delay", "", "0 p 0.4 2 p delay", 1, 0.01f, "0.4 0.01 delay", "Not enough arguments for delay\n",
         [](sp_data *sp) {
             return drive<sp_delay>(sp, sp_delay_create, sp_delay_destroy, [&](auto *r) { sp_delay_init(sp, r, 0.01f); },
                                    [&](auto *r, int n, float *o) {
                                        r->feedback = 0.4f;
                                        float in = signal(n);
                                        sp_delay_compute(sp, r, &in, o);
                                    });
         }},
        {"vdelay", "", "0 p 0.3 0.005 2 p vdelay", 1, 0.02f, "0.3 0.005 0.02 vdelay", "Not enough arguments for vdelay\n",
         [](sp_data *sp) {
             // The feedback of 0.3 is not set on the module, so the reference closes the loop
             // itself: the last output, times 0.3, is added to the next input. `last` lives
             // outside the per-sample lambda to survive from one sample to the next and starts at
             // 0, as nothing has been put out yet.
             float last = 0.0f;
             return drive<sp_vdelay>(sp, sp_vdelay_create, sp_vdelay_destroy,
                                     [&](auto *r) { sp_vdelay_init(sp, r, 0.02f); },
                                     [&](auto *r, int n, float *o) {
                                         r->delay_time = 0.005f;
                                         // std::fma rounds once, after the addition. A separate
                                         // multiplication and addition may round twice and differ
                                         // in the last bit, which a sample-for-sample comparison
                                         // would notice and the loop would carry on.
                                         float in = std::fma(last, 0.3f, signal(n));
                                         sp_vdelay_compute(sp, r, &in, o);
                                         last = o[0];
                                     });
         }},
        {"smoothdelay", "", "0 p 0.2 0.004 2 p 64 smoothdelay", 1, 0.01f, "0.2 0.004 0.01 64 smoothdelay",
         "Not enough arguments for smoothdelay\n",
         [](sp_data *sp) {
             // Of the four numbers after the input, feedback 0.2 and delay time 0.004 are fields,
             // while 0.01 and 64 go to init. The delay time stays below the 0.01 given to init.
             return drive<sp_smoothdelay>(sp, sp_smoothdelay_create, sp_smoothdelay_destroy,
                                          [&](auto *r) { sp_smoothdelay_init(sp, r, 0.01f, 64); },
                                          [&](auto *r, int n, float *o) {
                                              r->feedback = 0.2f, r->delay_time = 0.004f;
                                              float in = signal(n);
                                              sp_smoothdelay_compute(sp, r, &in, o);
                                          });
         }},
        {"sdelay", "", "0 p 2 p sdelay", 1, 37, "37 sdelay", "Not enough arguments for sdelay\n",
         [](sp_data *sp) {
             return drive<sp_sdelay>(sp, sp_sdelay_create, sp_sdelay_destroy, [&](auto *r) { sp_sdelay_init(sp, r, 37); },
                                     [&](auto *r, int n, float *o) {
                                         float in = signal(n);
                                         sp_sdelay_compute(sp, r, &in, o);
                                     });
         }},
        {"reverse", "", "0 p 2 p reverse", 1, 0.01f, "0.01 reverse", "Not enough arguments for reverse\n",
         [](sp_data *sp) {
             return drive<sp_reverse>(sp, sp_reverse_create, sp_reverse_destroy,
                                      [&](auto *r) { sp_reverse_init(sp, r, 0.01f); },
                                      [&](auto *r, int n, float *o) {
                                          float in = signal(n);
                                          sp_reverse_compute(sp, r, &in, o);
                                      });
         }},
        {"waveset", "", "0 p 3 2 p waveset", 1, 0.05f, "3 0.05 waveset", "Not enough arguments for waveset\n",
         [](sp_data *sp) {
             return drive<sp_waveset>(sp, sp_waveset_create, sp_waveset_destroy,
                                      [&](auto *r) { sp_waveset_init(sp, r, 0.05f); },
                                      [&](auto *r, int n, float *o) {
                                          r->rep = 3;
                                          float in = signal(n);
                                          sp_waveset_compute(sp, r, &in, o);
                                      });
         }},
        {"rpt", "", "0 p 1 p 120 4 3 2 p rpt", 1, 1.0f, "1 p 120 4 3 1 rpt", "Not enough arguments for rpt\n",
         [](sp_data *sp) {
             return drive<sp_rpt>(sp, sp_rpt_create, sp_rpt_destroy, [&](auto *r) { sp_rpt_init(sp, r, 1.0f); },
                                  [&](auto *r, int n, float *o) {
                                      r->bpm = 120, r->division = 4, r->repeats = 3;
                                      // The word takes the input first and the trigger second, but
                                      // sp_rpt_compute wants the trigger before the input, so the
                                      // two change places in the call.
                                      float in = signal(n), t = trigger(n);
                                      sp_rpt_compute(sp, r, &t, &in, o);
                                  });
         }},
        {"revsc", "", "0 p 3 p 0.85 8000 revsc", 2, 0, "3 p 0.85 8000 revsc", "Init: not enough arguments for revsc!\n",
         [](sp_data *sp) {
             // Both channels are computed in one call, with one pointer for each input and output.
             // The 2 at the end tells `drive` that the callback fills o[0] and o[1]; rows with one
             // output leave it out.
             return drive<sp_revsc>(
                 sp, sp_revsc_create, sp_revsc_destroy, [&](auto *r) { sp_revsc_init(sp, r); },
                 [&](auto *r, int n, float *o) {
                     r->feedback = 0.85f, r->cutoff = 8000;
                     float a = signal(n), b = signal2(n);
                     sp_revsc_compute(sp, r, &a, &b, &o[0], &o[1]);
                 },
                 2);
         }},
        {"zitarev", "", "0 p 3 p 20 250 3 2.5 6500 315 1.5 1500 -1 0.6 -3 zitarev", 2, 0,
         "3 p 20 250 3 2.5 6500 315 1.5 1500 -1 0.6 -3 zitarev", "Not enough arguments for zitarev\n",
         [](sp_data *sp) {
             // Eleven numbers follow the two inputs, and the fields are written in the order the
             // program pushes them, from predelay 20 to level -3. Two swapped values would still
             // compile and show up only as differing samples.
             return drive<sp_zitarev>(
                 sp, sp_zitarev_create, sp_zitarev_destroy, [&](auto *r) { sp_zitarev_init(sp, r); },
                 [&](auto *r, int n, float *o) {
                     *r->predelay = 20, *r->crossover_freq = 250, *r->low_release_time = 3;
                     *r->mid_release_time = 2.5f, *r->damping_freq = 6500, *r->eq1_freq = 315;
                     *r->eq1_level = 1.5f, *r->eq2_freq = 1500, *r->eq2_level = -1, *r->dry_wet_mix = 0.6f;
                     *r->level = -3;
                     float a = signal(n), b = signal2(n);
                     sp_zitarev_compute(sp, r, &a, &b, &o[0], &o[1]);
                 },
                 2);
         }},
        {"zrev", "", "0 p 3 p 2.8 2.2 5800 zrev", 2, 0, "3 p 2.8 2.2 5800 zrev", "Not enough arguments for zitarev\n",
         [](sp_data *sp) {
             return drive<sp_zitarev>(
                 sp, sp_zitarev_create, sp_zitarev_destroy,
                 [&](auto *r) {
                     // zrev runs the zitarev module with only three of its parameters on the
                     // stack. Level 0, mix 1 and predelay 10 are fixed once, after init, since
                     // these fields are pointers that init has to set up first; the rest keep
                     // init's values. The per-sample step writes the two release times and the
                     // damping frequency.
                     sp_zitarev_init(sp, r);
                     *r->level = 0, *r->dry_wet_mix = 1, *r->predelay = 10;
                 },
                 [&](auto *r, int n, float *o) {
                     *r->low_release_time = 2.8f, *r->mid_release_time = 2.2f, *r->damping_freq = 5800;
                     float a = signal(n), b = signal2(n);
                     sp_zitarev_compute(sp, r, &a, &b, &o[0], &o[1]);
                 },
                 2);
         }},
        {"conv", "'ir' 64 '1 0.5 0.25' gen_sinesum", "0 p 2 p 'ir' conv", 1, 16, "16 'ir' conv",
         "Not enough arguments for conv\n",
         [](sp_data *sp) {
             // The table has the same 64 points as the program's 'ir', made from the same string.
             // With partitions of 16 it splits into 4. `ir` is declared before the call so that it
             // outlives the module's run inside `drive`.
             Table ir(sp, 64, [](sp_data *s, sp_ftbl *ft) { sp_gen_sinesum(s, ft, "1 0.5 0.25"); });
             return drive<sp_conv>(sp, sp_conv_create, sp_conv_destroy, [&](auto *r) { sp_conv_init(sp, r, ir.ft, 16); },
                                   [&](auto *r, int n, float *o) {
                                       float in = signal(n);
                                       sp_conv_compute(sp, r, &in, o);
                                   });
         }},
        {"phaser", "", "0 p 3 p 900 120 1100 1.6 0 0.8 0.3 0 -2 40 phaser", 2, 0,
         "3 p 900 120 1100 1.6 0 0.8 0.3 0 -2 40 phaser", "Not enough arguments for phaser\n",
         [](sp_data *sp) {
             return drive<sp_phaser>(
                 sp, sp_phaser_create, sp_phaser_destroy, [&](auto *r) { sp_phaser_init(sp, r); },
                 [&](auto *r, int n, float *o) {
                     *r->MaxNotch1Freq = 900, *r->MinNotch1Freq = 120, *r->Notch_width = 1100, *r->NotchFreq = 1.6f;
                     *r->VibratoMode = 0, *r->depth = 0.8f, *r->feedback_gain = 0.3f, *r->invert = 0;
                     *r->level = -2, *r->lfobpm = 40;
                     float first = signal2(n), second = signal(n); // input 1 feeds the module's second input
                     sp_phaser_compute(sp, r, &first, &second, &o[0], &o[1]);
                 },
                 2);
         }},
        {"pan", "", "0 p 0.3 pan", 2, 0, "0.3 pan", "Not enough arguments for pan2\n",
         [](sp_data *sp) {
             return drive<sp_pan2>(
                 sp, sp_pan2_create, sp_pan2_destroy, [&](auto *r) { sp_pan2_init(sp, r); },
                 [&](auto *r, int n, float *o) {
                     r->pan = 0.3f;
                     float in = signal(n);
                     sp_pan2_compute(sp, r, &in, &o[0], &o[1]);
                 },
                 2);
         }},
        {"panst", "", "0 p 3 p -0.4 panst", 2, 0, "3 p -0.4 panst", "Not enough arguments for panst\n",
         [](sp_data *sp) {
             return drive<sp_panst>(
                 sp, sp_panst_create, sp_panst_destroy, [&](auto *r) { sp_panst_init(sp, r); },
                 [&](auto *r, int n, float *o) {
                     r->pan = -0.4f;
                     float a = signal(n), b = signal2(n);
                     sp_panst_compute(sp, r, &a, &b, &o[0], &o[1]);
                 },
                 2);
         }},
        {"crossfade", "", "0 p 3 p 0.3 crossfade", 1, 0, "3 p 0.3 crossfade", "Not enough arguments for crossfade\n",
         [](sp_data *sp) {
             return drive<sp_crossfade>(sp, sp_crossfade_create, sp_crossfade_destroy,
                                        [&](auto *r) { sp_crossfade_init(sp, r); },
                                        [&](auto *r, int n, float *o) {
                                            r->pos = 0.3f;
                                            float a = signal(n), b = signal2(n);
                                            // The second input goes in first, so position 0 gives
                                            // the value pushed last and position 1 the one pushed
                                            // first: "3 5 0 crossfade" yields 5 and "3 5 1
                                            // crossfade" yields 3. The cf row runs the same module
                                            // with the same swap.
                                            sp_crossfade_compute(sp, r, &b, &a, o);
                                        });
         }},
        {"cf", "", "0 p 3 p 0.7 cf", 1, 0, "3 p 0.7 cf", "Not enough arguments for crossfade\n",
         [](sp_data *sp) {
             return drive<sp_crossfade>(sp, sp_crossfade_create, sp_crossfade_destroy,
                                        [&](auto *r) { sp_crossfade_init(sp, r); },
                                        [&](auto *r, int n, float *o) {
                                            r->pos = 0.7f;
                                            float a = signal(n), b = signal2(n);
                                            sp_crossfade_compute(sp, r, &b, &a, o);
                                        });
         }},
        {"bal", "", "3 p 0 p bal", 1, 0, "0 p bal", "Not enough arguments for bal\n",
         [](sp_data *sp) {
             return drive<sp_bal>(sp, sp_bal_create, sp_bal_destroy, [&](auto *r) { sp_bal_init(sp, r); },
                                  [&](auto *r, int n, float *o) {
                                      // bal takes its signal from the top of the stack and the
                                      // comparator from below it: the program pushes `3 p` and
                                      // then `0 p`, so `signal` is balanced against `signal2`.
                                      float sig = signal(n), comp = signal2(n);
                                      sp_bal_compute(sp, r, &sig, &comp, o);
                                  });
         }},
        {"port", "", "0 p 0.02 port", 1, 0, "0.02 port", "Not enough arguments for port\n",
         [](sp_data *sp) {
             return drive<sp_port>(sp, sp_port_create, sp_port_destroy, [&](auto *r) { sp_port_init(sp, r, 0.02f); },
                                   [&](auto *r, int n, float *o) {
                                       r->half_time = 0.02f;
                                       float in = signal(n);
                                       sp_port_compute(sp, r, &in, o);
                                   });
         }},
        {"tport", "", "0 p 1 p 0.03 tport", 1, 0, "1 p 0.03 tport", "Not enough arguments for port\n",
         [](sp_data *sp) {
             return drive<sp_port>(sp, sp_port_create, sp_port_destroy, [&](auto *r) { sp_port_init(sp, r, 0.03f); },
                                   [&](auto *r, int n, float *o) {
                                       r->half_time = 0.03f;
                                       float in = signal(n);
                                       // On a trigger the module is reset to the current input
                                       // before compute, so the output jumps to the input on that
                                       // very sample and does not glide to it. A reset after
                                       // compute would act one sample late.
                                       if (trigger(n) != 0)
                                           sp_port_reset(sp, r, &in);
                                       sp_port_compute(sp, r, &in, o);
                                   });
         }},
        {"samphold", "", "0 p 1 p samphold", 1, 0, "1 p samphold", "Not enough arguments for samphold\n",
         [](sp_data *sp) {
             return drive<sp_samphold>(sp, sp_samphold_create, sp_samphold_destroy,
                                       [&](auto *r) { sp_samphold_init(sp, r); },
                                       [&](auto *r, int n, float *o) {
                                           // As with rpt, the word takes the input and then the
                                           // trigger, while compute takes the trigger first.
                                           float in = signal(n), t = trigger(n);
                                           sp_samphold_compute(sp, r, &t, &in, o);
                                       });
         }},
        {"switch", "", "1 p 0 p 3 p switch", 1, 0, "0 p 3 p switch", "Not enough arguments for switch\n",
         [](sp_data *sp) {
             return drive<sp_switch>(sp, sp_switch_create, sp_switch_destroy, [&](auto *r) { sp_switch_init(sp, r); },
                                     [&](auto *r, int n, float *o) {
                                         float t = trigger(n), a = signal(n), b = signal2(n);
                                         sp_switch_compute(sp, r, &t, &a, &b, o);
                                     });
         }},
    });
}

/// The word's first output on each of `samples` compute passes.
std::vector<float> computed(Interpreter &in, int samples)
{
    // init runs once, so state builds up over the passes. Slot 0 is the bottom of the stack, which
    // gives the first output when a word leaves more than one; clearing before each pass is what
    // puts the word's output in that slot.
    in.init();
    std::vector<float> out;
    for (int i = 0; i < samples; i++) {
        in.clearStack();
        in.compute();
        out.push_back(in.stack().stack[0].fval);
    }
    return out;
}

TEST(PatchEffectWords, CreateCountsAndHeldValues)
{
    // The same list is expected after the parse and after init. samphold with its trigger at 1
    // lets the input 0.7 through, panst leaves one 0 per channel, and hilbert takes 0.2 and puts
    // two zeros above the untouched 0.1.
    struct Case {
        const char *program;
        std::vector<float> create;
    } cases[] = {
        {"0.1 0.2 0.3 panst", {0, 0}},
        {"0.7 1 samphold", {0.7f}},
        {"0.7 0.2 0.3 1000 eqfil", {0}},
        {"0.1 0.2 hilbert", {0.1f, 0, 0}},
    };
    for (const auto &c : cases) {
        Interpreter in;
        ASSERT_EQ(in.parse(c.program), PATCH_OK) << c.program;
        EXPECT_EQ(in.numbers(), c.create) << c.program;
        in.clearStack();
        in.init();
        EXPECT_EQ(in.numbers(), c.create) << c.program << " (init)";
    }
}

TEST(PatchEffectWords, CrossfadeEndsAndSwitchToggles)
{
    Interpreter a, b, s;
    ASSERT_EQ(a.parse("3 5 0 crossfade"), PATCH_OK);
    EXPECT_EQ(computed(a, 2), (std::vector<float>{5, 5}));
    ASSERT_EQ(b.parse("3 5 1 crossfade"), PATCH_OK);
    EXPECT_EQ(computed(b, 2), (std::vector<float>{3, 3}));
    ASSERT_EQ(s.parse("1 p 10 20 switch"), PATCH_OK);
    s.init();
    std::vector<float> out;
    // switch starts on its first input and changes over on a nonzero trigger: 0 gives 10, 1 moves
    // to 20, 0 stays there, 1 returns to 10.
    for (float t : {0.0f, 1.0f, 0.0f, 1.0f}) {
        s.pd()->p[1] = t;
        s.clearStack();
        s.compute();
        out.push_back(s.top());
    }
    EXPECT_EQ(out, (std::vector<float>{10, 20, 20, 10}));
}

TEST(PatchEffectWords, VdelayWithoutFeedbackIsThePlainDelay)
{
    Interpreter in;
    ASSERT_EQ(in.parse("0 p 0 0.001 0.01 vdelay"), PATCH_OK);
    in.init();
    sp_vdelay *bare = nullptr;
    sp_vdelay_create(&bare);
    sp_vdelay_init(in.pd()->sp, bare, 0.01f);
    // With a feedback of 0 the word adds nothing to its input, so the bare module can be fed with
    // the plain signal, without the loop that the vdelay row needs. Both use the interpreter's
    // `sp`. The delay time is set after init so that init cannot replace it.
    bare->delay_time = 0.001f;
    for (int n = 0; n < 500; n++) {
        in.pd()->p[0] = signal(n);
        in.clearStack();
        in.compute();
        float x = signal(n), y = 0.0f;
        sp_vdelay_compute(in.pd()->sp, bare, &x, &y);
        ASSERT_EQ(in.top(), y) << n;
    }
    sp_vdelay_destroy(&bare);
}

TEST(PatchEffectWords, BalWithASilentComparatorFadesToSilence)
{
    Interpreter in;
    ASSERT_EQ(in.parse("0 0 p bal"), PATCH_OK);
    in.init();
    float last = 1.0f;
    // The output needs time to fall, so only the last of the 44100 passes is checked, against
    // 0.001. The comparator is the literal 0 at the bottom of the stack, and the signal keeps
    // running all the while.
    for (int n = 0; n < 44100; n++) {
        in.pd()->p[0] = signal(n);
        in.clearStack();
        in.compute();
        last = in.top();
    }
    EXPECT_LT(std::fabs(last), 1e-3f);
}

TEST(PatchEffectWords, TportWithATriggerOnTheFirstSampleOutputsTheInput)
{
    Interpreter in;
    ASSERT_EQ(in.parse("0.8 1 p 0.5 tport"), PATCH_OK);
    in.init();
    // The trigger is up on the very first pass, so the reset takes over the input 0.8 before the
    // first output. Without it the output would still be on its way to 0.8, as the half time is
    // 0.5.
    in.pd()->p[1] = 1;
    in.clearStack();
    in.compute();
    EXPECT_FLOAT_EQ(in.top(), 0.8f);
}

TEST(PatchEffectWords, ConvWithARefusedPartitionIsSilentAndRaisesTheFlag)
{
    Interpreter in;
    // The partition size 3 passes the parse and is refused by init, which raises the error flag.
    ASSERT_EQ(in.parse("'ir' 64 gen_sine 0 p 3 'ir' conv"), PATCH_OK);
    in.init();
    EXPECT_NE(in.stack().error, 0u);
    // The flag is lowered by hand, since words may stop at a raised flag; the passes then show
    // that conv itself puts out a single 0 for each sample, whatever the input.
    in.stack().error = 0;
    for (int n = 0; n < 64; n++) {
        in.pd()->p[0] = signal(n);
        in.clearStack();
        in.compute();
        ASSERT_EQ(in.numbers(), std::vector<float>{0.0f});
    }
}

TEST(PatchEffectWords, LineSizesBeyondTheLimitAreRefused)
{
    // These programs ask for lines that exceed the limit of 65536 set below; sdelay states its
    // size outright, 1000000000. The limit is set before the parse, yet the parse still succeeds:
    // the refusal and its message come from init.
    for (const char *program : {"0 0.5 100 delay", "0 0.5 0.001 100 vdelay", "0 1000000000 sdelay", "0 0.5 100 comb",
                                "1 220 0.5 0.0001 pluck", "0 1 p 120 4 3 1000000 rpt"}) {
        Interpreter in;
        in.pd()->max_table_size = 1u << 16;
        ASSERT_EQ(in.parse(program), PATCH_OK) << program;
        in.init();
        const std::string word = std::string(program).substr(std::string(program).rfind(' ') + 1);
        EXPECT_EQ(in.messages(), word + ": size out of range\n") << program;
        // As with conv, lowering the flag lets the compute pass run. The refused word must still
        // take its arguments off and leave exactly one 0, so that words after it would find the
        // stack they expect.
        in.stack().error = 0;
        in.clearStack();
        in.compute();
        EXPECT_EQ(in.numbers(), std::vector<float>{0.0f}) << program;
    }
}

} // namespace

namespace {

TEST(PatchEffectWords, ComputePassesOfATwentyOneWordProgramAllocateNothing)
{
    // The words feed one another, so the program also brings stereo results back to one channel:
    // `dup` gives revsc its two inputs and `+` joins its two outputs. The table 't' stands at the
    // head because osc further on reads it by name.
    patchtest::Interpreter in;
    ASSERT_EQ(in.parse("'t' 4096 gen_sine 440 0.5 sine 220 0.3 0 't' osc + 0.4 0.01 delay 0.3 0.005 0.02 vdelay "
                       "0.8 0.03 allpass 0.9 0.02 comb dup 0.85 8000 revsc + 0.4 pan + 3 1000 200 pshift "
                       "5 metro 0.01 0.02 0.5 0.03 tadsr * 0.02 port 1 p samphold jcrev 0.01 0.1 -6 peaklim "
                       "1 p tog + 1 p changed + tick + pos + 0.5 2 p + 0.7 crossfade rms"),
              PATCH_OK)
        << in.messages();
    patchtest::expectComputeAllocatesNothing(in);
}

} // namespace
