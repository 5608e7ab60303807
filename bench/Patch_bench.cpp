// The patch interpreter: one compute pass of 32 core-word steps (reported per step), a chain
// of ten module words per sample, "440 0.5 sine" against the bare table oscillator it drives,
// a chain of ten words over delays, reverbs, envelopes and tables, and the parse of a
// 1,000-token program.

#include "Sonorix/DSP/Oscillators.hpp"
#include "Sonorix/Patch/Patcher.hpp"
#include "tests/support/DSPModule.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Times a stack-based patch interpreter, with a bare oscillator alongside for comparison. Each
// interpreter benchmark owns an Interpreter, which bundles the patcher data, the sound context and
// a message sink. A program is parsed, run once with PATCH_INIT, then run with PATCH_COMPUTE in
// the timed loop; the parse benchmark times only the first of these steps. The value stack carries
// over between passes, so it is reset wherever a program leaves a result on it.
struct Interpreter {
    Interpreter()
    {
        patcher_register(pd.get());
        patcher_init(pd.get());
        sp_create(&sp);
        pd->sp = sp;
        // Members are initialised before this body runs, so sink is already open; sending both
        // message streams there keeps terminal output out of the timings.
        pd->log = pd->patch.stack.messages = sink;
    }
    ~Interpreter()
    {
        // Cleaning comes before sp_destroy because pd still points at sp; the patcher_data itself
        // is freed after this body.
        patcher_clean(pd.get());
        sp_destroy(&sp);
    }
    std::unique_ptr<patcher_data> pd = std::make_unique<patcher_data>();
    sp_data *sp = nullptr;
    std::FILE *sink = std::fopen("/dev/null", "w");
};

void BM_PatchComputePassPerStep(benchmark::State &state)
{
    Interpreter in;
    // 32 steps, numbers and words, that leave the stack as they found it.
    patcher_parse_string(in.pd.get(), "0.5 0.25 + 2 * 1 max 3 - abs 1 min 0.1 + 4 / 2 * 0.5 - "
                                      "1 max 0.2 + floor 3 + 2 * 0.5 * drop");
    patcher_compute(in.pd.get(), PATCH_INIT);
    // One reset is enough: the program never holds more than two values, and its last result, 8 *
    // 0.5 = 4, is removed by drop.
    patch_stack_init(&in.pd->patch.stack);
    const auto steps = in.pd->pipes->npipes;
    for (auto _ : state) {
        patcher_compute(in.pd.get(), PATCH_COMPUTE);
        benchmark::DoNotOptimize(in.pd->patch.stack.pos);
    }
    state.counters["steps"] = steps;
    state.counters["ns_per_step"] = benchmark::Counter(double(state.iterations()) * steps,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PatchComputePassPerStep);

void BM_PatchTenWordChain(benchmark::State &state)
{
    Interpreter in;
    patcher_parse_string(in.pd.get(), "440 0.5 saw 1000 butlp 800 200 butbp 1500 buthp 700 tone 600 atone dcblk "
                                      "1200 0.4 moogladder 0.4 clip -1 1 biscale");
    patcher_compute(in.pd.get(), PATCH_INIT);
    for (auto _ : state) {
        // The chain ends with its sample on the stack, so without this reset every pass would push
        // one more value; after it the result lands in stack[0].
        patch_stack_init(&in.pd->patch.stack);
        patcher_compute(in.pd.get(), PATCH_COMPUTE);
        benchmark::DoNotOptimize(in.pd->patch.stack.stack[0].fval);
    }
}
BENCHMARK(BM_PatchTenWordChain);

/// One compute pass per iteration: one sample of the program.
void computePerSample(benchmark::State &state, const char *program)
{
    Interpreter in;
    patcher_parse_string(in.pd.get(), program);
    patcher_compute(in.pd.get(), PATCH_INIT);
    for (auto _ : state) {
        patch_stack_init(&in.pd->patch.stack);
        patcher_compute(in.pd.get(), PATCH_COMPUTE);
        benchmark::DoNotOptimize(in.pd->patch.stack.stack[0].fval);
    }
}

void BM_PatchSineWord(benchmark::State &state) { computePerSample(state, "440 0.5 sine"); }
BENCHMARK(BM_PatchSineWord);

// What the word drives: the word's cost is the difference.
void BM_PatchSineBareOscillator(benchmark::State &state)
{
    sxsupport::DSPContext context(44100);
    sp_data *sp = context.get();
    sp_ftbl *ft = nullptr;
    sp_ftbl_create(sp, &ft, 8192);
    sp_gen_sine(sp, ft);
    sp_osc *osc = nullptr;
    sp_osc_create(&osc);
    sp_osc_init(sp, osc, ft, 0.0f);
    float in = 0.0f, out = 0.0f;
    for (auto _ : state) {
        osc->freq = 440.0f;
        osc->amp = 0.5f;
        sp_osc_compute(sp, osc, &in, &out);
        benchmark::DoNotOptimize(out);
    }
    sp_osc_destroy(&osc);
    sp_ftbl_destroy(&ft);
}
BENCHMARK(BM_PatchSineBareOscillator);

void BM_PatchTenWordEffectChain(benchmark::State &state)
{
    // gen_sine fills the 4096-point table 't' that osc then reads by name, and + joins the two
    // channels of pan before rms.
    computePerSample(state, "'t' 4096 gen_sine 220 0.5 0 't' osc 5 metro 0.01 0.02 0.5 0.03 tadsr * "
                            "0.4 0.01 delay 0.3 0.005 0.02 vdelay 0.8 0.03 allpass 0.02 port 0.01 0.1 -6 peaklim "
                            "0.3 pan + rms");
}
BENCHMARK(BM_PatchTenWordEffectChain);

void BM_PatchParseThousandTokens(benchmark::State &state)
{
    std::string text = "0 ";
    // The leading 0 is the first left operand, and 1 + 499 * 2 + 1 makes the 1,000 tokens.
    for (int i = 0; i < 499; i++)
        text += "1.5 + ";
    text += "drop"; // 1,000 tokens
    for (auto _ : state) {
        // Construction and teardown are left untimed. The clock must be running again when the
        // iteration ends, since the next one starts by pausing it.
        state.PauseTiming();
        auto in = std::make_unique<Interpreter>();
        state.ResumeTiming();
        patcher_parse_string(in->pd.get(), text);
        state.PauseTiming();
        patch_stack_init(&in->pd->patch.stack);
        in.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PatchParseThousandTokens)->Unit(benchmark::kMicrosecond);

} // namespace
