// The system filters by their sound: levels at chosen frequencies against the cookbook
// responses the header promises, within 0.1 dB.

#include "Platform/AVFoundation/SystemEffects/AUSystemEffect.hpp"
#include "Platform/AVFoundation/SystemEffects/SystemFilterDSP.hpp"
#include "tests/Platform/AVFoundation/SystemEffects/SystemEffectSignals.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using sxtest::kSampleRate;

// One second is rendered and the first 0.2 s dropped while the filter settles. The remaining 0.8 s
// holds whole cycles of the sine frequencies used here, for example 64 at 80 Hz, so the mean
// square has no partial-cycle error.
constexpr std::size_t kFrames = 48000, kSettled = 9600;

/// The level in dB of the settled output for an input of one frequency: 0 is DC, the
/// Nyquist frequency is the alternating signal.
template <class DSP> double levelAt(DSP &dsp, double frequency)
{
    // Callers set the parameters before this point, so the filter has to keep them through
    // prepare.
    dsp.prepare(kSampleRate, 2, 256);
    std::vector<float> in(kFrames);
    constexpr double amplitude = 0.1;
    for (std::size_t i = 0; i < kFrames; ++i) {
        // A sine at 0 Hz is zero throughout, and one at half the sample rate is sampled at its
        // zero crossings, so both ends of the spectrum need a signal of their own.
        in[i] =
            frequency == 0.0 ? float(amplitude)
            : frequency == kSampleRate / 2
                ? float(i % 2 ? -amplitude : amplitude)
                : float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / kSampleRate));
    }
    const auto out = sxtest::renderThrough(dsp, in);
    const auto tail = sxtest::lastFrames(out, kFrames - kSettled);
    // These two signals have a constant magnitude. amplitudeDecibels assumes a sine and would read
    // them 3.01 dB too high, so the peak is used instead.
    if (frequency == 0.0 || frequency == kSampleRate / 2) {
        double peak = 0.0;
        for (float s : tail) {
            peak = std::max(peak, double(std::fabs(s)));
        }
        return 20.0 * std::log10(peak / amplitude);
    }
    // The input level, -20 dB for amplitude 0.1, is taken off, which leaves the filter's gain.
    return sxtest::amplitudeDecibels(tail) - 20.0 * std::log10(amplitude);
}

struct Response {
    const char *name;
    // Run inside the test rather than while the table is built.
    std::function<double()> measure;
    double decibels;
    bool atMost = false; // the level only needs to be below `decibels`
};

template <class DSP> std::function<double()> measured(float cutoff, float shape, double frequency)
{
    // Captures by value, because the closure outlives this call's arguments. Every run builds a
    // new DSP, so no filter state passes from one row to the next.
    return [=] {
        DSP dsp;
        dsp.setParameter(0, cutoff);
        // Parameter 1 is the resonance of the low-pass and high-pass filters and the gain of the
        // shelves, in decibels for both.
        dsp.setParameter(1, shape);
        return levelAt(dsp, frequency);
    };
}

// At the cutoff a pass filter sits at its resonance minus 3.01 dB, so 12 gives 8.99, and a shelf
// sits at half its gain, so 12 gives 6. The atMost rows lie a decade into the stop band, where a
// second-order slope has fallen by about 40 dB; -35 leaves some slack.
const Response responses[] = {
    {"low-pass 1 kHz at 100 Hz", measured<LowPassFilterDSP>(1000, 0, 100), 0.0},
    {"low-pass 1 kHz at 1 kHz", measured<LowPassFilterDSP>(1000, 0, 1000), -3.01},
    {"low-pass 1 kHz at 10 kHz", measured<LowPassFilterDSP>(1000, 0, 10000), -35.0, true},
    {"low-pass 1 kHz resonance 12 at 1 kHz", measured<LowPassFilterDSP>(1000, 12, 1000), 8.99},
    {"high-pass 1 kHz at 10 kHz", measured<HighPassFilterDSP>(1000, 0, 10000), 0.0},
    {"high-pass 1 kHz at 1 kHz", measured<HighPassFilterDSP>(1000, 0, 1000), -3.01},
    {"high-pass 1 kHz at 100 Hz", measured<HighPassFilterDSP>(1000, 0, 100), -35.0, true},
    {"high-pass 1 kHz resonance 12 at 1 kHz", measured<HighPassFilterDSP>(1000, 12, 1000), 8.99},
    {"low shelf 80 Hz +12 at DC", measured<LowShelfFilterDSP>(80, 12, 0), 12.0},
    {"low shelf 80 Hz +12 at 80 Hz", measured<LowShelfFilterDSP>(80, 12, 80), 6.0},
    {"low shelf 80 Hz +12 at 10 kHz", measured<LowShelfFilterDSP>(80, 12, 10000), 0.0},
    {"high shelf 10 kHz -12 at Nyquist", measured<HighShelfFilterDSP>(10000, -12, kSampleRate / 2), -12.0},
    {"high shelf 10 kHz -12 at 10 kHz", measured<HighShelfFilterDSP>(10000, -12, 10000), -6.0},
    {"high shelf 10 kHz -12 at 100 Hz", measured<HighShelfFilterDSP>(10000, -12, 100), 0.0},
};

TEST(SystemFilterDSP, LevelsFollowTheCookbookResponses)
{
    for (const Response &r : responses) {
        SCOPED_TRACE(r.name);
        const double level = r.measure();
        if (r.atMost) {
            EXPECT_LT(level, r.decibels);
        } else {
            EXPECT_NEAR(level, r.decibels, 0.1);
        }
    }
}

TEST(SystemFilterDSP, ValuesAreKeptAsWrittenAndUsedInsideTheRange)
{
    LowPassFilterDSP dsp;
    EXPECT_EQ(dsp.parameter(0), 6900.0f);
    EXPECT_EQ(dsp.parameter(1), 0.0f);
    dsp.setParameter(0, 30000.0f);
    EXPECT_EQ(dsp.parameter(0), 30000.0f) << "kept as written";
    // Used at the top of the range, itself above 0.49 × the rate: a wide-open filter.
    EXPECT_NEAR(levelAt(dsp, 10000), 0.0, 0.1);

    const float nonFinite[] = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
    // Infinities are treated like NaN: they fall back to the default instead of being clamped to
    // the nearest end of the range. The level is taken at 10 kHz, where a high shelf with a gain
    // would normally show.
    for (const float value : nonFinite) {
        SCOPED_TRACE(value);
        HighShelfFilterDSP shelf;
        shelf.setParameter(0, value);
        shelf.setParameter(1, value);
        EXPECT_NEAR(levelAt(shelf, 10000), 0.0, 0.1) << "both at their defaults: no shelf";
    }
    EXPECT_FALSE(dsp.setParameter(2, 1.0f)) << "two parameters only";
}

TEST(SystemFilterDSP, ChannelsKeepTheirOwnStateAndAChangeIsHeardFromTheNextCycle)
{
    LowPassFilterDSP dsp;
    dsp.setParameter(0, 500.0f);
    dsp.prepare(kSampleRate, 2, 256);
    // A step on the left and silence on the right: state shared between the channels would leak
    // the step into the right one.
    std::vector<float> left(256, 1.0f), right(256, 0.0f);
    float *channels[2] = {left.data(), right.data()};
    dsp.process(channels, 2, 256);
    EXPECT_EQ(*std::max_element(right.begin(), right.end()), 0.0f) << "silence stays silent";
    // 256 frames are 5.3 ms, long enough for a 500 Hz low-pass to settle on the step.
    EXPECT_NEAR(left.back(), 1.0f, 0.05f);

    // Changed between two process calls without a prepare, which is how a parameter moves during
    // playback.
    dsp.setParameter(0, 10.0f);
    std::vector<float> step(256, 1.0f), quiet(256, 0.0f);
    float *next[2] = {step.data(), quiet.data()};
    dsp.process(next, 2, 256);
    // At a 10 Hz cutoff a filter starting from cleared state would put out almost nothing for its
    // first sample. A value near 1 is possible only if the history of the previous block is kept.
    EXPECT_GT(step.front(), 0.9f) << "the state carries over";
}

TEST(SystemFilterDSP, TheFourUnitsArePublishedUnderTheirAppleDescriptions)
{
    const auto effects = AudioComponentSystemEffects();
    for (const OSType subtype : {kAudioUnitSubType_HighPassFilter, kAudioUnitSubType_LowPassFilter,
                                 kAudioUnitSubType_HighShelfFilter, kAudioUnitSubType_LowShelfFilter}) {
        const auto found = std::find_if(effects.begin(), effects.end(), [&](const auto &e) {
            return e.description.componentSubType == subtype;
        });
        // Stops the test here, as the iterator is dereferenced next.
        ASSERT_NE(found, effects.end());
        EXPECT_EQ(found->description.componentType, kAudioUnitType_Effect);
        EXPECT_EQ(found->description.componentManufacturer, kAudioUnitManufacturer_Apple);
        const auto unit = found->factory(found->description, {});
        ASSERT_TRUE(unit);
        const auto parameters = unit->parameterTree()->allParameters();
        // The cutoff comes first, matching index 0 in setParameter. The second is a resonance in
        // two of the units and a gain in the other two, and decibels are what they share.
        ASSERT_EQ(parameters.size(), 2u);
        EXPECT_EQ(parameters[0]->identifier(), "cutoffFrequency");
        EXPECT_EQ(parameters[0]->unit(), AudioUnitParameterUnit::Hertz);
        EXPECT_EQ(parameters[1]->unit(), AudioUnitParameterUnit::Decibels);
    }
}

} // namespace
