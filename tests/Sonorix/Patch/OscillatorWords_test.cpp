// Oscillator words sound exactly like their modules; the random words keep one value per
// compile; the edge cases of the table oscillators and the vocal tract's create check.

#include "Sonorix/DSP/Granular.hpp"
#include "Sonorix/DSP/Oscillators.hpp"
#include "Sonorix/DSP/PhysicalModels.hpp"
#include "Sonorix/DSP/VocalTract.hpp"
#include "tests/Sonorix/Patch/WordRows.hpp"

#include <gtest/gtest.h>

namespace {

using namespace patchtest;

// The names and sizes here must agree with the Table objects in the rows that use them: 4096
// points for 't' and 1024 for 'w'.
const std::string sineTables = "'t' 4096 gen_sine 'w' 1024 gen_sine";
// 'a' is a plain sine and 'b' a sum of three partials, so morphing between them changes the
// waveform.
const std::string morphTables = "'a' 4096 gen_sine 'b' 4096 '1 0.5 0.25' gen_sinesum";

// Gives Table a generator with the signature it takes. The partials must stay the same string as
// in morphTables, or the module would read a different 'b' from the word.
void sum3(sp_data *sp, sp_ftbl *ft) { sp_gen_sinesum(sp, ft, "1 0.5 0.25"); }

TEST(PatchOscillatorWords, EachWordSoundsLikeItsModuleSampleForSample)
{
    // A row holds the word, the program that makes its tables, the program under test, its output
    // count, the value for "2 p", a program one argument short with its message, and the module
    // run. The "2 p" value is the one passed to the module's init function: 0.25 for osc, 110 for
    // pluck. Where a program uses "1 p", the module side uses trigger(n).
    checkRows({
        {"sine", "", "440 0.5 sine", 1, 0, "0.5 sine", "returning error PATCH_NOTOK\n",
         [](sp_data *sp) {
             // The word names no table, so the module needs one like the word's built-in sine. The
             // size matters: a sine of another length would give slightly different samples.
             Table t(sp, 8192, sine);
             return drive<sp_osc>(sp, sp_osc_create, sp_osc_destroy, [&](auto *r) { sp_osc_init(sp, r, t.ft, 0); },
                                  [&](auto *r, int, float *o) {
                                      // Parameters are written before every compute call. The
                                      // input pointer is null because this oscillator has no audio
                                      // input.
                                      r->freq = 440, r->amp = 0.5f;
                                      sp_osc_compute(sp, r, nullptr, o);
                                  });
         }},
        {"osc", sineTables, "330 0.6 2 p 't' osc", 1, 0.25f, "0.6 0.25 't' osc", "Invalid arguments for osc.\n",
         [](sp_data *sp) {
             // The table is a local of the row's lambda, not of the init callback, so it outlives
             // every compute call made inside drive().
             Table t(sp, 4096, sine);
             return drive<sp_osc>(sp, sp_osc_create, sp_osc_destroy, [&](auto *r) { sp_osc_init(sp, r, t.ft, 0.25f); },
                                  [&](auto *r, int, float *o) {
                                      r->freq = 330, r->amp = 0.6f;
                                      sp_osc_compute(sp, r, nullptr, o);
                                  });
         }},
        {"fosc", sineTables, "220 0.4 1 2 3 't' fosc", 1, 0, "0.4 1 2 3 't' fosc", "Not enough arguments for fosc\n",
         [](sp_data *sp) {
             Table t(sp, 4096, sine);
             return drive<sp_fosc>(sp, sp_fosc_create, sp_fosc_destroy, [&](auto *r) { sp_fosc_init(sp, r, t.ft); },
                                   [&](auto *r, int, float *o) {
                                       // Follows the order of the program "220 0.4 1 2 3":
                                       // frequency, amplitude, carrier, modulator, index.
                                       r->freq = 220, r->amp = 0.4f, r->carrier = 1, r->modulator = 2, r->index = 3;
                                       sp_fosc_compute(sp, r, nullptr, o);
                                   });
         }},
        {"fm", "", "200 0.5 1.5 2 0.7 fm", 1, 0, "0.5 1.5 2 0.7 fm", "",
         [](sp_data *sp) {
             // fm runs the same module as fosc, but without a table argument, so the 8192-point
             // sine stands in for 't'.
             Table t(sp, 8192, sine);
             return drive<sp_fosc>(sp, sp_fosc_create, sp_fosc_destroy, [&](auto *r) { sp_fosc_init(sp, r, t.ft); },
                                   [&](auto *r, int, float *o) {
                                       r->freq = 200, r->amp = 0.5f, r->carrier = 1.5f, r->modulator = 2, r->index = 0.7f;
                                       sp_fosc_compute(sp, r, nullptr, o);
                                   });
         }},
        {"gbuzz", "", "150 0.6 5 2 0.8 gbuzz", 1, 0, "0.6 5 2 0.8 gbuzz", "Not enough arguments for gbuzz\n",
         [](sp_data *sp) {
             Table t(sp, 8192, sine);
             // The word takes no phase. Its samples match a module started at 0.25, so that value
             // is fixed here and does not come from the program.
             return drive<sp_gbuzz>(
                 sp, sp_gbuzz_create, sp_gbuzz_destroy, [&](auto *r) { sp_gbuzz_init(sp, r, t.ft, 0.25f); },
                 [&](auto *r, int, float *o) {
                     r->freq = 150, r->amp = 0.6f, r->harmonic_count = 5, r->lowest_harmonic = 2, r->multiplier = 0.8f;
                     sp_gbuzz_compute(sp, r, nullptr, o);
                 });
         }},
        {"phasor", "", "3 2 p phasor", 1, 0.2f, "3 phasor", "Not enough arguments for phasor\n",
         [](sp_data *sp) {
             return drive<sp_phasor>(sp, sp_phasor_create, sp_phasor_destroy, [&](auto *r) { sp_phasor_init(sp, r, 0.2f); },
                                     [&](auto *r, int, float *o) {
                                         r->freq = 3;
                                         sp_phasor_compute(sp, r, nullptr, o);
                                     });
         }},
        {"tphasor", "", "1 p 5 0.3 tphasor", 1, 0, "5 0.3 tphasor", "Not enough arguments for tphasor\n",
         [](sp_data *sp) {
             return drive<sp_phasor>(sp, sp_phasor_create, sp_phasor_destroy, [&](auto *r) { sp_phasor_init(sp, r, 0.3f); },
                                     [&](auto *r, int n, float *o) {
                                         r->freq = 5;
                                         // tphasor has no module of its own; it is a phasor whose
                                         // phase is put back on a trigger. The reset comes before
                                         // compute, so the sample on which the trigger fires is
                                         // already 0.3 and not the one after it.
                                         if (trigger(n) != 0)
                                             r->phase = 0.3f;
                                         sp_phasor_compute(sp, r, nullptr, o);
                                     });
         }},
        {"posc3", "'t' 1000 gen_sine", "270 0.45 't' posc3", 1, 0, "0.45 't' posc3", "Not enough arguments for posc3\n",
         [](sp_data *sp) {
             // The only table in these rows whose length is not a power of two.
             Table t(sp, 1000, sine);
             return drive<sp_posc3>(sp, sp_posc3_create, sp_posc3_destroy, [&](auto *r) { sp_posc3_init(sp, r, t.ft); },
                                    [&](auto *r, int, float *o) {
                                        r->freq = 270, r->amp = 0.45f;
                                        sp_posc3_compute(sp, r, nullptr, o);
                                    });
         }},
        {"oscmorph2", morphTables, "180 0.5 0.3 2 p 'a' 'b' oscmorph2", 1, 0.1f, "0.5 0.3 0.1 'a' 'b' oscmorph2",
         "Oscmorph2: not enough arguments\n",
         [](sp_data *sp) {
             Table a(sp, 4096, sine), b(sp, 4096, sum3);
             // The order has to match the names in the program, 'a' then 'b', because position
             // moves through the tables by their place in this array.
             sp_ftbl *tables[] = {a.ft, b.ft};
             return drive<sp_oscmorph>(
                 sp, sp_oscmorph_create, sp_oscmorph_destroy, [&](auto *r) { sp_oscmorph_init(sp, r, tables, 2, 0.1f); },
                 [&](auto *r, int, float *o) {
                     r->freq = 180, r->amp = 0.5f, r->position = 0.3f;
                     sp_oscmorph_compute(sp, r, nullptr, o);
                 });
         }},
        {"oscmorph4", morphTables, "160 0.7 0.6 2 p 'b' 'a' 'a' 'b' oscmorph4", 1, 0.4f,
         "0.7 0.6 0.4 'b' 'a' 'a' 'b' oscmorph4", "Not enough arguments for oscmorph\n",
         [](sp_data *sp) {
             Table a(sp, 4096, sine), b(sp, 4096, sum3);
             // oscmorph4 uses the same module as oscmorph2 with a count of 4. Two tables fill the
             // four places, in the order 'b' 'a' 'a' 'b' of the program.
             sp_ftbl *tables[] = {b.ft, a.ft, a.ft, b.ft};
             return drive<sp_oscmorph>(
                 sp, sp_oscmorph_create, sp_oscmorph_destroy, [&](auto *r) { sp_oscmorph_init(sp, r, tables, 4, 0.4f); },
                 [&](auto *r, int, float *o) {
                     r->freq = 160, r->amp = 0.7f, r->position = 0.6f;
                     sp_oscmorph_compute(sp, r, nullptr, o);
                 });
         }},
        {"pluck", "", "1 p 220 0.8 2 p pluck", 1, 110, "220 0.8 110 pluck", "Not enough arguments for pluck\n",
         [](sp_data *sp) {
             return drive<sp_pluck>(sp, sp_pluck_create, sp_pluck_destroy, [&](auto *r) { sp_pluck_init(sp, r, 110); },
                                    [&](auto *r, int n, float *o) {
                                        // The playing frequency is 220, while init received 110
                                        // from "2 p". Two different values show that the word
                                        // keeps the two arguments apart.
                                        r->freq = 220, r->amplitude = 0.8f;
                                        // Here the trigger goes to the module as its input, unlike
                                        // tphasor, where the row acts on it itself.
                                        float t = trigger(n);
                                        sp_pluck_compute(sp, r, &t, o);
                                    });
         }},
        {"drip", "", "1 p 11 0.5 0.25 0.3 450 600 750 2 p drip", 1, 0.09f, "11 0.5 0.25 0.3 450 600 750 0.09 drip",
         "Not enough arguments for drip\n",
         [](sp_data *sp) {
             return drive<sp_drip>(sp, sp_drip_create, sp_drip_destroy, [&](auto *r) { sp_drip_init(sp, r, 0.09f); },
                                   [&](auto *r, int n, float *o) {
                                       // The seven numbers between the trigger and "2 p" in the
                                       // program, in the same order.
                                       r->intensity = 11, r->amplitude = 0.5f, r->damping_factor = 0.25f;
                                       r->energy_return = 0.3f, r->main_freq = 450, r->first_freq = 600;
                                       r->second_freq = 750;
                                       float t = trigger(n);
                                       sp_drip_compute(sp, r, &t, o);
                                   });
         }},
        {"fof", sineTables, "0.5 100 500 0.1 50 0.003 0.02 0.007 0 2 p 'w' 't' fof", 1, 20,
         "100 500 0.1 50 0.003 0.02 0.007 0 20 'w' 't' fof", "Not enough arguments for fof\n",
         [](sp_data *sp) {
             Table t(sp, 4096, sine), w(sp, 1024, sine);
             // Two pairs are swapped between program and init. The program names 'w' before 't',
             // but init takes t.ft first; the program ends its numbers with 0 and then 20, but
             // init takes 20 first.
             return drive<sp_fof>(sp, sp_fof_create, sp_fof_destroy,
                                  [&](auto *r) { sp_fof_init(sp, r, t.ft, w.ft, 20, 0); },
                                  [&](auto *r, int, float *o) {
                                      r->amp = 0.5f, r->fund = 100, r->form = 500, r->octave = 0.1f;
                                      r->bandwidth = 50, r->rise = 0.003f, r->duration = 0.02f, r->decay = 0.007f;
                                      sp_fof_compute(sp, r, nullptr, o);
                                  });
         }},
        {"fog", sineTables, "0.5 60 1.2 0.9 0.1 50 0.003 0.02 0.007 0 2 p 'w' 't' fog", 1, 20,
         "60 1.2 0.9 0.1 50 0.003 0.02 0.007 0 20 'w' 't' fog", "Not enough arguments for fog\n",
         [](sp_data *sp) {
             Table t(sp, 4096, sine), w(sp, 1024, sine);
             // The tables and the last two numbers change places here just as for fof.
             return drive<sp_fog>(sp, sp_fog_create, sp_fog_destroy,
                                  [&](auto *r) { sp_fog_init(sp, r, t.ft, w.ft, 20, 0); },
                                  [&](auto *r, int, float *o) {
                                      r->amp = 0.5f, r->density = 60, r->transpose = 1.2f, r->speed = 0.9f;
                                      r->octave = 0.1f, r->bandwidth = 50, r->rise = 0.003f, r->duration = 0.02f;
                                      r->decay = 0.007f;
                                      sp_fog_compute(sp, r, nullptr, o);
                                  });
         }},
        {"voc", "", "220 0.4 0.6 0.7 0.2 voc", 1, 0, "0.4 0.6 0.7 0.2 voc", "Voc: not enough arguments!\n",
         [](sp_data *sp) {
             return drive<sp_voc>(sp, sp_voc_create, sp_voc_destroy, [&](auto *r) { sp_voc_init(sp, r); },
                                  [&](auto *r, int, float *o) {
                                      // Frequency and tenseness are set on every sample, the
                                      // tract's shape only when the counter is 0. The module has
                                      // to be updated at the same moments as the word for the
                                      // samples to agree.
                                      sp_voc_set_frequency(r, 220);
                                      sp_voc_set_tenseness(r, 0.7f);
                                      if (sp_voc_get_counter(r) == 0) {
                                          // The arguments 0.4, 0.6 and 0.2 are scaled before they
                                          // reach the module: the velum gets 0.2 * 0.8 + 0.01 =
                                          // 0.17, and the tongue 0.4 * 16 + 12 = 18.4 and 0.6 *
                                          // 3.5 = 2.1. The factors must equal the word's.
                                          sp_voc_set_velum(r, 0.2f * 0.8f + 0.01f);
                                          sp_voc_set_tongue_shape(r, 0.4f * 16 + 12, 0.6f * 3.5f);
                                      }
                                      sp_voc_compute(sp, r, o);
                                  });
         }},
    });
}

TEST(PatchOscillatorWords, RandIsOneValuePerCompile)
{
    Interpreter in;
    ASSERT_EQ(in.parse("2 5 rand"), PATCH_OK);
    // The value is drawn during the parse, so it is on the stack before init or compute has run.
    const float drawn = in.top();
    EXPECT_GE(drawn, 2.0f);
    EXPECT_LT(drawn, 5.0f);
    in.init();
    // Three passes must repeat the parsed value exactly; a word that drew again in init or compute
    // would fail here.
    for (int i = 0; i < 3; i++) {
        in.clearStack();
        in.compute();
        EXPECT_EQ(in.numbers(), std::vector<float>{drawn});
    }
    Interpreter again; // the context's generator has moved on in another program
    // Seeded before the parse, because that is when rand draws. The two uses in this program then
    // take successive draws, and must differ.
    sp_srand(again.pd()->sp, 7);
    ASSERT_EQ(again.parse("2 5 rand 2 5 rand"), PATCH_OK);
    const auto two = again.numbers();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NE(two[0], two[1]);
}

TEST(PatchOscillatorWords, SrandSeedsTheContextAndLeavesTheStack)
{
    Interpreter in;
    ASSERT_EQ(in.parse("9 1234 srand"), PATCH_OK);
    EXPECT_EQ(in.messages(), "seed: 1234\n");
    EXPECT_EQ(in.numbers(), std::vector<float>{9});
    EXPECT_EQ(in.pd()->seed, 1234u);
    // A context of its own, seeded with the same number, tells what the next draw should be. If
    // the two agree, srand seeded the interpreter's generator and nothing has drawn from it since.
    sp_data reference{};
    sp_srand(&reference, 1234);
    EXPECT_EQ(sp_rand(in.pd()->sp), sp_rand(&reference));
    in.init();
    in.clearStack();
    in.compute();
    // In compute, too, srand must take its own argument and leave the 9 below it.
    EXPECT_EQ(in.numbers(), std::vector<float>{9});
    Interpreter none;
    EXPECT_EQ(none.parse("srand"), PATCH_NOTOK);
    // The word's own message says rseed, while the line after it uses the name srand.
    EXPECT_EQ(none.messages(), "rseed: not enough arguments\nsrand returned an error.\n");
}

TEST(PatchOscillatorWords, TphasorFiringEverySampleStaysAtItsPhase)
{
    Interpreter in;
    ASSERT_EQ(in.parse("1 100 0.375 tphasor"), PATCH_OK);
    in.init();
    // The trigger is a constant 1, so the phase is put back to 0.375 before each output. Without
    // the reset it would move by 100 divided by the sample rate each time, about 0.0023 at 44.1
    // kHz.
    for (int i = 0; i < 5; i++) {
        in.clearStack();
        in.compute();
        EXPECT_FLOAT_EQ(in.top(), 0.375f);
    }
}

TEST(PatchOscillatorWords, OscmorphStopsAtTheFirstUnknownTable)
{
    Interpreter in;
    // 'a' exists and only the second name is unknown, so the lookup has to get past a good table
    // before it fails.
    EXPECT_EQ(in.parse("'a' 4096 gen_sine 100 0.5 0.5 0 'a' 'missing' oscmorph2"), PATCH_NOTOK);
    EXPECT_EQ(in.messages(), "Could not find an ftable match for missing.\noscmorph2 returned an error.\n");
    // This word also raises the stack's error flag, which fosc does not do for the same mistake in
    // the last test.
    EXPECT_NE(in.stack().error, 0u);
}

TEST(PatchOscillatorWords, SineRecheckInComputeLeavesAShortStackAlone)
{
    Interpreter in;
    ASSERT_EQ(in.parse("440 0.5 sine"), PATCH_OK);
    in.init();
    // Run the step alone over one number: it must refuse without popping.
    in.clearStack();
    patch_stack_push_float(&in.stack(), 3.0f);
    // The program is a linked list that starts at root.next: first 440, then 0.5, then sine, which
    // is therefore three links from the root.
    auto *step = in.pd()->main.root.next->next->next;
    // The function receives only the stack and word.ud, so the step and the mode it is to work
    // with are set in the interpreter's data by hand, in place of a normal compute pass.
    in.pd()->last = step;
    in.pd()->mode = PATCH_COMPUTE;
    // Undoes the offset of 2 between a step's type and its index in the function list.
    const auto &word = in.pd()->patch.flist[step->type - 2];
    EXPECT_EQ(word.fn(&in.stack(), word.ud), PATCH_NOTOK);
    // The 3 must still be there: the argument count is checked before anything is popped.
    EXPECT_EQ(in.numbers(), std::vector<float>{3.0f});
}

TEST(PatchOscillatorWords, VocWithFourArgumentsStopsTheParse)
{
    Interpreter in;
    // voc needs five numbers and gets four. The rest of the program is valid by itself, so the
    // failure has to come from voc.
    EXPECT_EQ(in.parse("0.4 0.6 0.7 0.2 voc 440 0.5 sine"), PATCH_NOTOK);
    EXPECT_EQ(in.messages(), "Voc: not enough arguments!\nvoc returned an error.\n");
    EXPECT_NE(in.stack().error, 0u);
}

TEST(PatchOscillatorWords, FoscWithAnUnknownTableFailsWithoutTheFlag)
{
    Interpreter in;
    // No parse takes place here, so the mode has to be set before the word is run directly.
    in.pd()->mode = PATCH_CREATE;
    // Pushed in program order, so the table name added next ends up on top, where fosc expects it.
    for (float x : {220.0f, 0.4f, 1.0f, 2.0f, 3.0f})
        patch_stack_push_float(&in.stack(), x);
    patch_stack_push_string(&in.stack(), "nope");
    EXPECT_EQ(patch_exec(&in.pd()->patch, "fosc"), PATCH_NOTOK);
    // Two messages, one from the table lookup and one from fosc itself. The "returned an error"
    // line seen after a failed parse is absent, because patch_exec was called directly.
    EXPECT_EQ(in.messages(), "Could not find an ftable match for nope.\nfosc: could not find ftable nope\n");
    // The failure shows in the return value alone; the stack's error flag stays 0.
    EXPECT_EQ(in.stack().error, 0u);
}

} // namespace
