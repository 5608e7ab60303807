// Words over DSP modules sound exactly like their modules: the same input and parameters through the
// word and through the bare module give the same samples; create mode leaves 0.0 per output
// in place of the arguments; a short stack fails with the word's message.

#include "Sonorix/DSP/BandLimitedOscillators.hpp"
#include "Sonorix/DSP/Distortion.hpp"
#include "Sonorix/DSP/Equalisers.hpp"
#include "Sonorix/DSP/Filters.hpp"
#include "Sonorix/DSP/LadderFilters.hpp"
#include "Sonorix/DSP/Noise.hpp"
#include "Sonorix/DSP/Oscillators.hpp"
#include "Sonorix/DSP/Routing.hpp"
#include "tests/Sonorix/Patch/WordRows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <span>

namespace {

using patchtest::Interpreter;

// The run must go past frame 2000, because input() adds its step from frame 2001 on and the
// filters should be compared on both sides of it.
constexpr int frames = 4410; // 0.1 s at 44.1 kHz

/// A test input: two sines and a step, so low and high passes both have work.
float input(int n) { return 0.5f * std::sin(0.03f * n) + 0.3f * std::sin(1.7f * n) + (n > 2000 ? 0.2f : 0.0f); }

// Both sides of a comparison are seeded with this value just before their init, so the sequence of
// draws begins at the same point for the word and for the module.
constexpr uint32_t seed = 20261219; // the random modules draw alike from here

/// The bare module driven with the same input and fields, one or two outputs per frame
/// (a generator ignores the input).
template <class R, auto Create, auto Init, auto Compute, auto Destroy>
std::vector<float> bare(sp_data *sp, std::function<void(R *)> fields, int outputs = 1)
{
    R *r = nullptr;
    Create(&r);
    // Seeding comes before Init so that draws made in Init and draws made in Compute both follow
    // the order of the word's run, where sp_srand likewise precedes in.init().
    sp_srand(sp, seed);
    Init(sp, r);
    // Set after Init, so values written there cannot replace the row's. The saw, square and
    // triangle rows also write through pointers held in the struct, which must point somewhere by
    // now. One call is enough because the arguments stay constant for the whole run.
    fields(r);
    std::vector<float> out;
    for (int n = 0; n < frames; n++) {
        float in = input(n), a = 0.0f, b = 0.0f;
        // The shape of the module's compute function decides the call at compile time: one that
        // accepts two output pointers, such as hilbert's, gets both, and the rest get one. In the
        // second case b stays 0 and outputs should be 1.
        if constexpr (requires { Compute(sp, r, &in, &a, &b); })
            Compute(sp, r, &in, &a, &b);
        else
            Compute(sp, r, &in, &a);
        out.push_back(a);
        // Two outputs are interleaved by frame (a0, b0, a1, b1), the order in which the word test
        // reads them off the stack from the bottom up.
        if (outputs == 2)
            out.push_back(b);
    }
    Destroy(&r);
    return out;
}

// One word with its arguments in program form and the same settings as a module run. The two tests
// build their programs from these fields, so the text in arguments and the values assigned in
// module have to be changed together.
struct Row {
    // When set, the sound test puts "0 p " before the arguments, and the short-stack test leaves
    // that input out to make the stack one short.
    bool filter; // the signal input comes first
    const char *word;
    // Separated by single spaces, since the short-stack test cuts a generator's first argument at
    // the first space. Distinct values make a word that takes its arguments in the wrong order
    // give different samples.
    const char *arguments; // after the input, each value distinct
    int outputs;
    // Takes the interpreter's own sp_data, so word and module run with the same context settings.
    std::function<std::vector<float>(sp_data *)> module;
};

// Takes the module's name, not the word's, and they can differ: dcblk runs dcblock and saw runs
// blsaw. The module's four functions must follow the sp_name_create, init, compute, destroy
// pattern.
#define BARE(m) bare<sp_##m, sp_##m##_create, sp_##m##_init, sp_##m##_compute, sp_##m##_destroy>

// Arguments are listed in the word's order, which the assignments in each lambda repeat: for
// pareq, "2500 1.5 0.7 1" is freq, gain, q and mode.
const Row rows[] = {
    {true, "butlp", "1000", 1, [](sp_data *sp) { return BARE(butlp)(sp, [](auto *r) { r->cutoff = 1000; }); }},
    {true, "buthp", "1500", 1, [](sp_data *sp) { return BARE(buthp)(sp, [](auto *r) { r->cutoff = 1500; }); }},
    {true, "butbp", "800 200", 1,
     [](sp_data *sp) { return BARE(butbp)(sp, [](auto *r) { r->freq = 800, r->bandwidth = 200; }); }},
    {true, "butbr", "900 300", 1,
     [](sp_data *sp) { return BARE(butbr)(sp, [](auto *r) { r->freq = 900, r->bandwidth = 300; }); }},
    {true, "tone", "700", 1, [](sp_data *sp) { return BARE(tone)(sp, [](auto *r) { r->cutoff = 700; }); }},
    {true, "atone", "600", 1, [](sp_data *sp) { return BARE(atone)(sp, [](auto *r) { r->cutoff = 600; }); }},
    {true, "dcblk", "", 1, [](sp_data *sp) { return BARE(dcblock)(sp, [](auto *) {}); }},
    {true, "moogladder", "1200 0.4", 1,
     [](sp_data *sp) { return BARE(moogladder)(sp, [](auto *r) { r->freq = 1200, r->res = 0.4f; }); }},
    {true, "wpkorg35", "1100 1.2 0.3", 1, [](sp_data *sp) {
         return BARE(wpkorg35)(sp, [](auto *r) { r->cutoff = 1100, r->res = 1.2f, r->saturation = 0.3f; });
     }},
    {true, "lpf18", "1300 0.6 0.2", 1, [](sp_data *sp) {
         return BARE(lpf18)(sp, [](auto *r) { r->cutoff = 1300, r->res = 0.6f, r->distortion = 0.2f; });
     }},
    {true, "reson", "500 100", 1,
     [](sp_data *sp) { return BARE(reson)(sp, [](auto *r) { r->freq = 500, r->bandwidth = 100; }); }},
    {true, "mode", "400 12", 1, [](sp_data *sp) { return BARE(mode)(sp, [](auto *r) { r->freq = 400, r->q = 12; }); }},
    {true, "eqfil", "2000 300 2.5", 1, [](sp_data *sp) {
         return BARE(eqfil)(sp, [](auto *r) { r->freq = 2000, r->bandwidth = 300, r->gain = 2.5f; });
     }},
    {true, "pareq", "2500 1.5 0.7 1", 1, [](sp_data *sp) {
         return BARE(pareq)(sp, [](auto *r) { r->freq = 2500, r->gain = 1.5f, r->q = 0.7f, r->mode = 1; });
     }},
    {true, "hilbert", "", 2, [](sp_data *sp) { return BARE(hilbert)(sp, [](auto *) {}, 2); }},
    {true, "dist", "2 0.8 0.1 0.3", 1, [](sp_data *sp) {
         return BARE(dist)(sp, [](auto *r) { r->pregain = 2, r->postgain = 0.8f, r->positive_shape = 0.1f, r->negative_shape = 0.3f; });
     }},
    {true, "bitcrush", "6 8000", 1,
     [](sp_data *sp) { return BARE(bitcrush)(sp, [](auto *r) { r->bit_depth = 6, r->sample_rate = 8000; }); }},
    {true, "saturator", "3 0.1", 1,
     [](sp_data *sp) { return BARE(saturator)(sp, [](auto *r) { r->drive = 3, r->dcoffset = 0.1f; }); }},
    {true, "clip", "0.4", 1, [](sp_data *sp) { return BARE(clip)(sp, [](auto *r) { r->limit = 0.4f; }); }},
    {true, "pdhalf", "0.6", 1, [](sp_data *sp) { return BARE(pdhalf)(sp, [](auto *r) { r->amount = 0.6f; }); }},
    {true, "scale", "-2 3", 1, [](sp_data *sp) { return BARE(scale)(sp, [](auto *r) { r->min = -2, r->max = 3; }); }},
    {true, "biscale", "-1.5 4", 1,
     [](sp_data *sp) { return BARE(biscale)(sp, [](auto *r) { r->min = -1.5f, r->max = 4; }); }},
    {false, "saw", "440 0.5", 1, [](sp_data *sp) { return BARE(blsaw)(sp, [](auto *r) { *r->freq = 440, *r->amp = 0.5f; }); }},
    {false, "square", "330 0.6 0.3", 1, [](sp_data *sp) {
         return BARE(blsquare)(sp, [](auto *r) { *r->freq = 330, *r->amp = 0.6f, *r->width = 0.3f; });
     }},
    {false, "triangle", "220 0.7", 1,
     [](sp_data *sp) { return BARE(bltriangle)(sp, [](auto *r) { *r->freq = 220, *r->amp = 0.7f; }); }},
    {false, "noise", "0.4", 1, [](sp_data *sp) { return BARE(noise)(sp, [](auto *r) { r->amp = 0.4f; }); }},
    {false, "pinknoise", "0.3", 1, [](sp_data *sp) { return BARE(pinknoise)(sp, [](auto *r) { r->amp = 0.3f; }); }},
    {false, "brown", "", 1, [](sp_data *sp) { return BARE(brown)(sp, [](auto *) {}); }},
    {false, "dust", "0.8 300 1", 1, [](sp_data *sp) {
         return BARE(dust)(sp, [](auto *r) { r->amp = 0.8f, r->density = 300, r->bipolar = 1; });
     }},
    {false, "jitter", "0.9 2 7", 1, [](sp_data *sp) {
         return BARE(jitter)(sp, [](auto *r) { r->amp = 0.9f, r->min_rate = 2, r->max_rate = 7; });
     }},
    {false, "rspline", "-0.5 0.75 3 9", 1, [](sp_data *sp) {
         return BARE(rspline)(sp, [](auto *r) { r->min = -0.5f, r->max = 0.75f, r->min_rate = 3, r->max_rate = 9; });
     }},
    {false, "randh", "-0.25 0.5 100", 1, [](sp_data *sp) {
         return BARE(randh)(sp, [](auto *r) { r->min = -0.25f, r->max = 0.5f, r->freq = 100; });
     }},
    {false, "randi", "-0.3 0.6 50", 1, [](sp_data *sp) {
         return BARE(randi)(sp, [](auto *r) { r->min = -0.3f, r->max = 0.6f, r->freq = 50; });
     }},
};

TEST(PatchModuleWords, EachWordSoundsLikeItsModuleSampleForSample)
{
    for (const auto &row : rows) {
        Interpreter in;
        // For butlp the program is "0 p 1000 butlp", for saw " 440 0.5 saw". Parsing also runs the
        // words once in create mode, which the next check looks at.
        ASSERT_EQ(in.parse(std::string(row.filter ? "0 p " : "") + row.arguments + " " + row.word), PATCH_OK)
            << row.word;
        EXPECT_EQ(in.numbers(), std::vector<float>(row.outputs, 0.0f)) << row.word;
        // Seeded after the parse, so whatever create mode drew does not shift the sequence
        // compared below.
        sp_srand(in.pd()->sp, seed);
        in.init();
        std::vector<float> out;
        for (int n = 0; n < frames; n++) {
            // Slot 0 is what "0 p" pushes, so it must hold this frame's sample before the pass.
            // Generator programs never read it.
            in.pd()->p[0] = input(n);
            // Emptied before each pass so that the position checked afterwards counts this pass's
            // results alone.
            in.clearStack();
            in.compute();
            ASSERT_EQ(in.stack().pos, row.outputs) << row.word;
            for (int i = 0; i < row.outputs; i++)
                out.push_back(in.stack().stack[i].fval);
        }
        // The module runs after the word on the same context. That works because bare() seeds
        // again and keeps its state in a module of its own.
        const auto expected = row.module(in.pd()->sp);
        // Guards the indexing below: both sides should hold 4410 samples, or 8820 for hilbert.
        ASSERT_EQ(out.size(), expected.size()) << row.word;
        // The comparison is exact, with no tolerance, and ends the test at the first difference.
        // The index counts interleaved samples, so for hilbert index 7 is the second output of
        // frame 3.
        for (std::size_t i = 0; i < out.size(); i++)
            ASSERT_EQ(out[i], expected[i]) << row.word << " at " << i;
    }
}

TEST(PatchModuleWords, AShortStackFailsWithTheWordsMessage)
{
    for (const auto &row : rows) {
        // Of the generators only brown is skipped here. Filters with no arguments, such as dcblk,
        // stay in, because they still lack their input.
        if (!row.filter && !*row.arguments)
            continue; // takes nothing
        Interpreter in;
        // One argument fewer than the word takes.
        std::string arguments = row.arguments;
        // Drops the first argument of a generator: "440 0.5" becomes " 0.5", and a lone "0.4"
        // becomes the empty string. A filter keeps its arguments, since the missing "0 p" already
        // leaves it one short.
        if (!row.filter)
            arguments = arguments.substr(arguments.find(' ') == std::string::npos ? arguments.size() : arguments.find(' '));
        EXPECT_EQ(in.parse(arguments + " " + row.word), PATCH_NOTOK) << row.word;
        // Two lines are expected: the word's own message, then the one that names the word that
        // failed.
        EXPECT_EQ(in.messages(), std::string("Not enough arguments for ") + row.word + "\n" + row.word +
                                     " returned an error.\n");
        // The failing word is still the last step of the program. A step's type is the word's
        // dictionary index plus 2, so index 5 is stored as type 7.
        EXPECT_EQ(in.pd()->main.last->type, 0u + [&] {
            uint32_t i = 0;
            patch_search(in.pd()->patch.dict, row.word, &i);
            return i + 2;
        }());
    }
}

TEST(PatchModuleWords, ComputePassesOfATwentyWordChainAllocateNothing)
{
    Interpreter in;
    // Each filter takes the sample the word before it left on the stack, so only its parameters
    // are written out. pinknoise takes no input and pushes a second number, which the final + adds
    // to the chain's result.
    ASSERT_EQ(in.parse("440 0.5 saw 1000 butlp 800 200 butbp 1500 buthp 700 tone 600 atone dcblk 1200 0.4 moogladder "
                       "1100 1.2 0.3 wpkorg35 1300 0.6 0.2 lpf18 500 100 reson 400 12 mode 2000 300 2.5 eqfil "
                       "2500 1.5 0.7 1 pareq 0.4 clip 3 0.1 saturator 2 0.8 0.1 0.3 dist 6 8000 bitcrush "
                       "-1 1 biscale 0.3 pinknoise +"),
              PATCH_OK)
        << in.messages();
    patchtest::expectComputeAllocatesNothing(in);
}

} // namespace
