// The generator kernels by their sound: frequencies by zero crossings, levels, ramps, clamps,
// noise sequences and spectra, and bad uploads.

#include "Sonorix/Nodes/Generators/Noise/SXNoiseDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXFMOscillatorDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXMorphingOscillatorDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXOscillatorDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXPWMOscillatorDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXPhaseDistortionOscillatorDSP.hpp"
#include "tests/Sonorix/Nodes/Generators/GeneratorMeasures.hpp"
#include "tests/support/Spectrum.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <span>
#include <vector>

namespace {

using sxtest::Channels;
// Drives each generator kernel straight through its create function, with no audio unit or engine
// around it, and measures the channels a KernelRunner returns. Kernels that need a start go
// through allocated(), which uploads the table before init and starts after it, since init stops
// an oscillator; noise kernels play as soon as they are made. A kernel keeps its phase and
// parameters from one run to the next, so the order of sets and renders within a test matters.
// Expected numbers follow from the 44100 Hz rate and tables of 4096 points.
constexpr double rate = 44100.0;
/// One table point a sample: the output is the table itself.
constexpr float pointRate = float(rate / 4096.0);

// The size has to be set before the values, because points at or past the size are dropped.
void upload(SXDSPBase &kernel, const SXTable &table)
{
    kernel.setupWaveform(uint32_t(table.count()));
    for (int64_t i = 0; i < table.count(); ++i) {
        kernel.setWaveformValue(uint32_t(i), table[i]);
    }
}

/// A kernel as its unit has it after allocation: made, table uploaded, allocated again, reset,
/// started.
std::unique_ptr<SXDSPBase> allocated(std::unique_ptr<SXDSPBase> kernel, const SXTable *table = nullptr)
{
    // Null means no table: the pulse oscillator works without one, a test may have uploaded its
    // own already, and the silence test wants it missing.
    if (table != nullptr) {
        upload(*kernel, *table);
    }
    // The uploaded table has to survive this init, and start has to follow it, because init leaves
    // an oscillator stopped.
    kernel->init(2, rate);
    kernel->reset();
    kernel->start();
    return kernel;
}

// A view of channel 0 without its first samples. It owns nothing, so the channels must outlive it,
// and from may not exceed their length.
std::span<const float> tail(const Channels &out, std::size_t from)
{
    return std::span<const float>(out[0]).subspan(from);
}

// Shared by the tests and read only; it has 4096 points, so at pointRate one pass through it takes
// 4096 samples.
const SXTable sineTable(SXTableType::sine);

// A fresh, started sine oscillator for each test. The runner refers to the kernel, so the kernel
// must stay declared first.
struct Oscillator : ::testing::Test {
    std::unique_ptr<SXDSPBase> kernel = allocated(createOscillatorDSP(2, rate), &sineTable);
    sxtest::KernelRunner runner{*kernel};
    // Both channels hold dirt before the kernel writes them, which tells written zeros from
    // samples left alone. Phase and ramps carry on from the previous call.
    Channels render(std::size_t frames, float dirt = 0.0f) { return runner.run(sxtest::constant(2, frames, dirt)); }
};

TEST_F(Oscillator, DetunesByMultiplierThenOffsetAndClampsOnlyTheSetValues)
{
    struct Case {
        float frequency, multiplier, offset, heard;
    };
    // The limits show in the numbers: 440 * 1.1 + 10 = 494; 30000 is held to 20000; a multiplier
    // of 2 is held to 1.11, so 1000 gives 1110; an offset of -5000 is held to -1000, so 220 gives
    // -780. That last sum is not clamped again.
    for (const Case c : {Case{440, 1.1f, 10, 494}, Case{30000, 1, 0, 20000}, Case{1000, 2, 0, 1110},
                         Case{220, 1, -5000, 220 - 1000}}) {
        SCOPED_TRACE(c.frequency);
        kernel->setParameter(SXOscillatorDSP::frequency, c.frequency, true);
        kernel->setParameter(SXOscillatorDSP::detuningMultiplier, c.multiplier, true);
        kernel->setParameter(SXOscillatorDSP::detuningOffset, c.offset, true);
        const Channels out = render(22050);
        // A negative frequency reads the sine backwards, which sounds at the same pitch: -780 is
        // heard as 780 Hz.
        const double heard = std::abs(c.heard);
        if (heard < 5000) {
            EXPECT_NEAR(sxtest::zeroCrossingFrequency(out[0], rate), heard, 0.5);
        } else {
            // At 20000 Hz a cycle has only about 2.2 samples, so this case is checked by its level
            // at that frequency.
            EXPECT_GT(sxtest::magnitudeAt(out[0], heard, rate), 0.9);
        }
        EXPECT_EQ(out[0], out[1]);
    }
}

TEST_F(Oscillator, BelowZeroPlaysZeroHertz)
{
    // The lower limit is 0, and the getter gives the clamped value. With no step the phase stays
    // on the sine's first point, which is zero, so a playing kernel is silent.
    kernel->setParameter(SXOscillatorDSP::frequency, -5, true);
    EXPECT_EQ(kernel->getParameter(SXOscillatorDSP::frequency), 0.0f);
    EXPECT_LT(sxtest::peak(render(4096)[0]), 1e-6);
}

TEST_F(Oscillator, ImmediateValuesReadBackAtOnceRampedOnesAfterTheNextStep)
{
    kernel->setParameter(SXOscillatorDSP::frequency, 300, true);
    EXPECT_EQ(kernel->getParameter(SXOscillatorDSP::frequency), 300.0f);
    kernel->setParameter(SXOscillatorDSP::frequency, 600, false);
    // A ramped value is only noted here; the kernel takes it up when it next renders.
    EXPECT_EQ(kernel->getParameter(SXOscillatorDSP::frequency), 300.0f);
    render(8);
    // Eight frames are far fewer than the ramp's 10000, so the getter gives the goal of the ramp
    // and not the value reached so far.
    EXPECT_EQ(kernel->getParameter(SXOscillatorDSP::frequency), 600.0f);
    kernel->setParameter(5, 1, true);
    // A value set at address 5 is not kept: it reads back as 0.
    EXPECT_EQ(kernel->getParameter(5), 0.0f);
}

TEST_F(Oscillator, RampsLastTenThousandSamplesUntilADurationIsSet)
{
    struct Case {
        float seconds;
        double frames;
    };
    // A negative duration means leave it unset. That case must come first, because a duration once
    // set stays with the kernel. The second is 0.5 * 44100 = 22050 frames.
    for (const Case c : {Case{-1, 10000}, Case{0.5f, 22050}}) {
        SCOPED_TRACE(c.frames);
        if (c.seconds >= 0) {
            kernel->setParameter(SXOscillatorDSP::rampDuration, c.seconds, true);
            EXPECT_EQ(kernel->getParameter(SXOscillatorDSP::rampDuration), c.seconds);
        }
        kernel->setParameter(SXOscillatorDSP::amplitude, 0, true);
        // Renders a step at amplitude 0, so that the ramp to 1 starts from silence.
        render(8);
        kernel->setParameter(SXOscillatorDSP::amplitude, 1, false);
        // The 2048 frames past the ramp's end leave room to measure the level it settles at.
        const Channels out = render(std::size_t(c.frames) + 2048);
        // The envelope of a 440 Hz sine over a cycle around a point of the ramp.
        const auto level = [&](double at) {
            // A cycle is 44100 / 440 = 100.2 samples, so 101 of them hold a whole one and its
            // highest point.
            return sxtest::peak(std::span<const float>(out[0]).subspan(std::size_t(at), 101));
        };
        EXPECT_NEAR(level(c.frames / 2), 0.5, 0.01);
        // The window begins 200 samples before the end, so its middle is 150 before it: 1 - 150 /
        // 10000 = 0.985 for the default ramp.
        EXPECT_NEAR(level(c.frames - 200), 1.0 - 150.0 / c.frames, 0.01);
        EXPECT_NEAR(level(c.frames + 100), 1.0, 1e-3);
    }
}

TEST_F(Oscillator, StoppedItOverwritesADirtyBufferWithZeros)
{
    kernel->stop();
    // With 0.7 in the buffers beforehand, a kernel that merely returned early would fail.
    const Channels out = render(512, 0.7f);
    EXPECT_EQ(sxtest::peak(out[0]), 0.0);
    EXPECT_EQ(sxtest::peak(out[1]), 0.0);
}

TEST_F(Oscillator, EveryAllocationStopsIt)
{
    // The fixture has already started the kernel, so this shows that init itself stops it and that
    // a start is needed after it.
    kernel->init(2, rate);
    EXPECT_FALSE(kernel->isPlaying());
}

TEST(GeneratorBadInput, UploadsPastTheEndMissingTablesAndUnequalSizesAreSilentOrIgnored)
{
    // Points past the table are dropped; the table read is the one uploaded.
    auto oscillator = createOscillatorDSP(2, rate);
    upload(*oscillator, sineTable);
    // 4096 is the first index past the end, and the next one lies far beyond any allocation.
    oscillator->setWaveformValue(4096, 9.0f);
    oscillator->setWaveformValue(1u << 30, 9.0f);
    oscillator = allocated(std::move(oscillator));
    oscillator->setParameter(SXOscillatorDSP::frequency, pointRate, true);
    sxtest::KernelRunner runner(*oscillator);
    // A single stray 9.0 among 4096 samples would raise the RMS distance to about 9 / 64 = 0.14,
    // well over the limit.
    EXPECT_LT(sxtest::distanceToTable(runner.run(sxtest::constant(2, 4096, 0))[0], sineTable), 0.01);

    // No table at all: every table kind renders silence.
    for (auto &kernel : {allocated(createOscillatorDSP(2, rate)), allocated(createFMOscillatorDSP(2, rate)),
                         allocated(createPhaseDistortionOscillatorDSP(2, rate)),
                         allocated(createMorphingOscillatorDSP(2, rate))}) {
        sxtest::KernelRunner silent(*kernel);
        // The buffers hold 0.5, so silence has to be written and not just left.
        const Channels out = silent.run(sxtest::constant(2, 2048, 0.5f));
        EXPECT_EQ(sxtest::peak(out[0]), 0.0);
        EXPECT_TRUE(sxtest::allFiniteAndNormal(out[1]));
    }

    // Unequal sizes, and slots past the fourth.
    auto morph = createMorphingOscillatorDSP(2, rate);
    for (uint32_t slot = 0; slot < 5; ++slot) {
        // Only slot 2 differs in size, and that is enough to silence the whole oscillator. Slot 4
        // is the fifth, which must be ignored.
        const uint32_t size = slot == 2 ? 2048 : 4096;
        morph->setupIndividualWaveform(slot, size);
        // The bound is inclusive on purpose: the last write is one point past the slot's end.
        for (uint32_t i = 0; i <= size; ++i) {
            // All points are 1.0, so any table that did get read would show as a level above zero.
            morph->setIndividualWaveformValue(slot, i, 1.0f);
        }
    }
    morph = allocated(std::move(morph));
    sxtest::KernelRunner runner2(*morph);
    EXPECT_EQ(sxtest::peak(runner2.run(sxtest::constant(2, 2048, 0.5f))[0]), 0.0);
}

// Noise.

struct NoiseCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and use only
    // letters, digits and underscores.
    const char *name;
    // Takes the channel count and the sample rate, and hands the caller ownership of the kernel.
    std::unique_ptr<SXDSPBase> (*make)(int32_t, double);
};
// An entry added here runs through all the Noise tests.
const NoiseCase noiseCases[] = {
    {"white", createWhiteNoiseDSP}, {"pink", createPinkNoiseDSP}, {"brownian", createBrownianNoiseDSP}};

// Holds no kernel: tests make their own from GetParam(), so that sequences start from the
// beginning.
struct Noise : ::testing::TestWithParam<NoiseCase> {};

TEST_P(Noise, SoundsWithoutStartTheSameSequenceAfterEveryAllocationOnEveryChannel)
{
    auto kernel = GetParam().make(2, rate);
    EXPECT_TRUE(kernel->isPlaying());
    kernel->init(2, rate);
    EXPECT_TRUE(kernel->isPlaying());
    sxtest::KernelRunner first(*kernel);
    const Channels a = first.run(sxtest::constant(2, 4096, 0));
    // A second init on the same kernel takes its sequence back to the first sample; without that
    // the exact comparison below would fail.
    kernel->init(2, rate);
    sxtest::KernelRunner second(*kernel);
    const Channels b = second.run(sxtest::constant(2, 4096, 0));
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[0], a[1]);
    // Guards the two comparisons above, which two silent buffers would also pass.
    EXPECT_GT(sxtest::rms(a[0]), 0.01);
}

TEST_P(Noise, AmplitudeIsClampedToZeroToOne)
{
    // Amplitude is left at its default, which must be full scale for the case of 2, clamped to 1,
    // to match it.
    auto reference = GetParam().make(2, rate);
    sxtest::KernelRunner referenceRunner(*reference);
    const Channels full = referenceRunner.run(sxtest::constant(2, 1024, 0));
    struct Case {
        float amplitude;
        double scale;
    };
    for (const Case c : {Case{2, 1}, Case{-1, 0}, Case{0.25f, 0.25}}) {
        SCOPED_TRACE(c.amplitude);
        // A new kernel for each case starts the same sequence as the reference, so samples at the
        // same index can be compared.
        auto kernel = GetParam().make(2, rate);
        // Address 0 is the amplitude for all three colours.
        kernel->setParameter(0, c.amplitude, true);
        sxtest::KernelRunner runner(*kernel);
        const Channels out = runner.run(sxtest::constant(2, 1024, 0));
        EXPECT_EQ(kernel->getParameter(0), float(c.scale));
        // A spot check of 11 samples, from 0 to 970.
        for (std::size_t i = 0; i < 1024; i += 97) {
            EXPECT_NEAR(out[0][i], full[0][i] * c.scale, 1e-6);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Noise, ::testing::ValuesIn(noiseCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WhiteNoise, BeginsWithTheContextsSequence)
{
    auto kernel = createWhiteNoiseDSP(2, rate);
    // The second round shows that init restarts the sequence at the same three values.
    for (int allocation = 0; allocation < 2; ++allocation) {
        kernel->init(2, rate);
        sxtest::KernelRunner runner(*kernel);
        const Channels out = runner.run(sxtest::constant(2, 3, 0));
        EXPECT_NEAR(out[0][0], -0.9999885f, 1e-6);
        EXPECT_NEAR(out[0][1], 0.3103081f, 1e-6);
        EXPECT_NEAR(out[0][2], -0.3903714f, 1e-6);
    }
}

TEST(BrownianNoise, StaysWithinHalfTheAmplitude)
{
    for (const float amplitude : {1.0f, 0.4f}) {
        auto kernel = createBrownianNoiseDSP(2, rate);
        kernel->setParameter(0, amplitude, true);
        sxtest::KernelRunner runner(*kernel);
        // Two seconds give the wandering signal time to reach its limits.
        const Channels out = runner.run(sxtest::constant(2, 88200, 0));
        // At amplitude 0.4 the peak may reach 0.2. The lower bound, 0.02 there, shows that the
        // signal does move.
        EXPECT_LE(sxtest::peak(out[0]), 0.5 * amplitude + 1e-6);
        EXPECT_GT(sxtest::peak(out[0]), 0.05 * amplitude);
    }
}

TEST(PinkNoise, FallsThreeDecibelsAnOctaveFromOneHundredHertzToTenKilohertz)
{
    auto kernel = createPinkNoiseDSP(1, rate);
    sxtest::KernelRunner runner(*kernel, 4096);
    // Ten seconds of noise, since the power of a band measured over a short stretch scatters too
    // much for a 1.5 dB limit.
    const Channels out = runner.run(sxtest::constant(1, std::size_t(rate) * 10, 0));
    // Power falling 3 dB an octave is equal power in each octave band: 100–200 Hz … 6.4–12.8 kHz.
    const auto bands = sxtest::octaveBandPowers(out[0], rate, 100.0 * std::sqrt(2.0), 10000.0);
    // The mean level serves as the flat line, so the test does not depend on the absolute
    // loudness.
    const double line = std::accumulate(bands.begin(), bands.end(), 0.0) / double(bands.size());
    for (const double band : bands) {
        EXPECT_NEAR(band, line, 1.5) << ::testing::PrintToString(bands);
    }
    // The measurement tells the colours apart: white noise gains 3 dB an octave.
    auto white = createWhiteNoiseDSP(1, rate);
    sxtest::KernelRunner whiteRunner(*white, 4096);
    const auto flat = sxtest::octaveBandPowers(whiteRunner.run(sxtest::constant(1, 262144, 0))[0], rate,
                                               100.0 * std::sqrt(2.0), 10000.0);
    // Seven bands are six octave steps apart from first to last: 6 * 3 dB = 18 dB.
    EXPECT_NEAR(flat.back() - flat.front(), 18.0, 1.5);
}

// The table kinds.

TEST(MorphingOscillator, IndexSelectsAndCrossfadesTheFourTables)
{
    const std::vector<SXTable> tables{SXTable(SXTableType::triangle), SXTable(SXTableType::square),
                                      SXTable(SXTableType::sine), SXTable(SXTableType::sawtooth)};
    std::vector<float> mix(4096);
    for (int i = 0; i < 4096; ++i) {
        // Index 1.5 lies halfway between tables 1 and 2, so half of each is expected.
        mix[i] = 0.5f * (tables[1][i] + tables[2][i]);
    }
    const SXTable squareAndSine(mix, 0.0f);
    struct Case {
        float index;
        const SXTable *heard;
    };
    // Whole indices give one table unmixed; 7 is past the last table and is held to 3.
    for (const Case c : {Case{0, &tables[0]}, Case{3, &tables[3]}, Case{1.5f, &squareAndSine}, Case{2, &tables[2]},
                         Case{7, &tables[3]}}) {
        SCOPED_TRACE(c.index);
        auto kernel = createMorphingOscillatorDSP(2, rate);
        for (uint32_t t = 0; t < 4; ++t) {
            kernel->setupIndividualWaveform(t, 4096);
            for (uint32_t i = 0; i < 4096; ++i) {
                kernel->setIndividualWaveformValue(t, i, tables[t][i]);
            }
        }
        // No table is passed, because the four slots are filled already and must survive the init.
        kernel = allocated(std::move(kernel));
        kernel->setParameter(SXMorphingOscillatorDSP::frequency, pointRate, true);
        kernel->setParameter(SXMorphingOscillatorDSP::amplitude, 1, true);
        kernel->setParameter(SXMorphingOscillatorDSP::index, c.index, true);
        sxtest::KernelRunner runner(*kernel);
        // At pointRate, 4096 samples are one pass through the table; distanceToTable finds the
        // starting point.
        const Channels out = runner.run(sxtest::constant(2, 4096, 0));
        // Square edges fall between points: allow them their share.
        EXPECT_LT(sxtest::distanceToTable(out[0], *c.heard), 0.05);
    }
}

TEST(FMOscillator, IndexZeroIsThePlainTableAtBaseTimesCarrierAndValuesAreClamped)
{
    auto kernel = allocated(createFMOscillatorDSP(2, rate), &sineTable);
    kernel->setParameter(SXFMOscillatorDSP::baseFrequency, 200, true);
    kernel->setParameter(SXFMOscillatorDSP::carrierMultiplier, 3, true);
    // Index 0 takes the modulation out, leaving the carrier alone at 200 * 3 = 600 Hz and full
    // level.
    kernel->setParameter(SXFMOscillatorDSP::modulationIndex, 0, true);
    sxtest::KernelRunner runner(*kernel);
    const Channels out = runner.run(sxtest::constant(2, 22050, 0));
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(out[0], rate), 600.0, 0.5);
    EXPECT_NEAR(sxtest::magnitudeAt(out[0], 600.0, rate), 1.0, 0.01);
    kernel->setParameter(SXFMOscillatorDSP::carrierMultiplier, 2000, true);
    EXPECT_EQ(kernel->getParameter(SXFMOscillatorDSP::carrierMultiplier), 1000.0f);
    kernel->setParameter(SXFMOscillatorDSP::amplitude, 20, true);
    EXPECT_EQ(kernel->getParameter(SXFMOscillatorDSP::amplitude), 10.0f);
}

TEST(PWMOscillator, TakesValuesUnclampedAndPlaysABandLimitedPulse)
{
    auto kernel = allocated(createPWMOscillatorDSP(2, rate));
    // A width above 1 is stored as given, unlike the clamped values of the other oscillators; 0.5
    // is put back before anything is rendered.
    kernel->setParameter(SXPWMOscillatorDSP::pulseWidth, 1.5f, true);
    EXPECT_EQ(kernel->getParameter(SXPWMOscillatorDSP::pulseWidth), 1.5f);
    kernel->setParameter(SXPWMOscillatorDSP::pulseWidth, 0.5f, true);

    kernel->setParameter(SXPWMOscillatorDSP::frequency, -100, true);
    sxtest::KernelRunner runner(*kernel);
    // A frequency of -100 still gives a pulse, at 23.4489 Hz. Two seconds hold about 47 cycles of
    // it, enough to measure within 0.05 Hz.
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(runner.run(sxtest::constant(2, 88200, 0))[0], rate), 23.4489, 0.05);

    kernel->setParameter(SXPWMOscillatorDSP::frequency, 441, true);
    const Channels out = runner.run(sxtest::constant(2, 44100, 0));
    // Leaves out the first 0.1 s, which follows the jump from the previous frequency.
    const auto steady = tail(out, 4410);
    const double fundamental = sxtest::magnitudeAt(steady, 441, rate);
    EXPECT_GT(fundamental, 0.5);
    // These are harmonics 2, 4 and 8. A pulse of width 0.5 has no even harmonics, so they must lie
    // far below the fundamental.
    for (const double harmonic : {882.0, 1764.0, 3528.0}) {
        EXPECT_LT(sxtest::decibels(sxtest::magnitudeAt(steady, harmonic, rate) / fundamental), -30.0) << harmonic;
    }
    // The third harmonic of an ideal square is a third of the fundamental, so a quarter leaves
    // room for the band limiting.
    EXPECT_GT(sxtest::magnitudeAt(steady, 1323, rate), fundamental / 4) << "odd harmonics stay";
}

TEST(PWMOscillator, AUnitWithoutItsNodeGlidesItsWidthFromZero)
{
    // The tree sets 0.5 ramped, as a unit does at construction.
    auto kernel = allocated(createPWMOscillatorDSP(2, rate));
    EXPECT_EQ(kernel->getParameter(SXPWMOscillatorDSP::pulseWidth), 0.0f);
    kernel->setParameter(SXPWMOscillatorDSP::pulseWidth, 0.5f, false);
    kernel->setParameter(SXPWMOscillatorDSP::frequency, 441, true);
    sxtest::KernelRunner runner(*kernel);
    const Channels out = runner.run(sxtest::constant(2, 14000, 0));
    EXPECT_EQ(kernel->getParameter(SXPWMOscillatorDSP::pulseWidth), 0.5f);
    // A pulse of width w has harmonics in proportion to |sin(nπw)| / n: at w = 0.25 the second
    // is 1/√2 of the fundamental, at w = 0.5 none, and at w = 0 there is no pulse at all.
    const auto ratio = [&](std::size_t from) {
        // At 441 Hz a cycle is exactly 100 samples, so the window holds ten whole cycles of the
        // fundamental and twenty of the second harmonic.
        const std::span<const float> window = std::span<const float>(out[0]).subspan(from, 1000);
        return sxtest::magnitudeAt(window, 882, rate) / sxtest::magnitudeAt(window, 441, rate);
    };
    EXPECT_LT(sxtest::rms(std::span<const float>(out[0]).subspan(0, 100)), 0.1);
    // The window from 4500 to 5500 is centred halfway through a ramp of 10000 samples, where the
    // width is 0.25. The window at 12000 lies past its end.
    EXPECT_NEAR(ratio(4500), std::sqrt(0.5), 0.1);
    EXPECT_LT(ratio(12000), 0.03);
}

TEST(PhaseDistortionOscillator, AmountZeroReadsTheTableStraightAndAmplitudeKeepsThePhase)
{
    auto kernel = allocated(createPhaseDistortionOscillatorDSP(2, rate), &sineTable);
    kernel->setParameter(SXPhaseDistortionOscillatorDSP::frequency, pointRate, true);
    sxtest::KernelRunner runner(*kernel);
    const Channels first = runner.run(sxtest::constant(2, 1000, 0));
    for (std::size_t i = 0; i < 1000; i += 50) {
        // At pointRate sample i reads table point i, so the expected sine needs no search for a
        // starting point.
        EXPECT_NEAR(first[0][i], std::sin(2.0 * std::numbers::pi * double(i) / 4096.0), 2e-3) << i;
    }
    kernel->setParameter(SXPhaseDistortionOscillatorDSP::amplitude, 0, true);
    // The phase has to run on through these 1000 silent samples.
    EXPECT_EQ(sxtest::peak(runner.run(sxtest::constant(2, 1000, 0))[0]), 0.0);
    kernel->setParameter(SXPhaseDistortionOscillatorDSP::amplitude, 1, true);
    const Channels after = runner.run(sxtest::constant(2, 1000, 0));
    for (std::size_t i = 0; i < 1000; i += 50) {
        // Two runs of 1000 came before, so this one starts at point 2000; a phase held during the
        // silence would start it at 1000.
        EXPECT_NEAR(after[0][i], std::sin(2.0 * std::numbers::pi * double(2000 + i) / 4096.0), 2e-3) << i;
    }
    kernel->setParameter(SXPhaseDistortionOscillatorDSP::phaseDistortion, 2, true);
    // A distortion of 2 reads back as it was set.
    EXPECT_EQ(kernel->getParameter(SXPhaseDistortionOscillatorDSP::phaseDistortion), 2.0f);
}

} // namespace
