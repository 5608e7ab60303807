/*
 * Measures the delay and the two reverbs directly, without an engine, mostly through their
 * response to a single unit impulse. The delay's echoes are compared sample by sample with values
 * worked out by hand. A reverb's tail has no such simple form, so it is judged by its level in a
 * time window or by a decay time taken from its energy curve, after filtering to the band of
 * interest. Units are prepared before their parameters are set, and most measurements start from a
 * fresh unit so that no earlier tail leaks in.
 */
#include "Platform/AVFoundation/SystemEffects/DelayDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/Reverb2DSP.hpp"
#include "Platform/AVFoundation/SystemEffects/ReverbDSP.hpp"
#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Sonorix/DSP/Filters.hpp"
#include "SystemEffectSignals.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using sxtest::kSampleRate;

// Everything a linear effect adds to this input is its own response, and the height of each echo
// reads directly as a gain. At least one frame is needed, because the first is written
// unconditionally.
std::vector<float> impulse(std::size_t frames)
{
    std::vector<float> samples(frames, 0.0f);
    samples[0] = 1.0f;
    return samples;
}

TEST(DelayDSP, EchoesAtTheTimeFallingByTheFeedback)
{
    // The heights of the second and third echo, at 9600 and 14400 samples; the first is 1 in both
    // cases.
    struct Case {
        float feedback;
        float second, third;
    };
    // Each pass round the loop multiplies by the feedback: with −50 % the echoes are 1, −0.5 and
    // 0.25, so the sign alternates.
    for (const Case &c : {Case{50.0f, 0.5f, 0.25f}, Case{-50.0f, -0.5f, 0.25f}}) {
        DelayDSP dsp;
        dsp.prepare(kSampleRate, 2, 256);
        dsp.setParameter(DelayDSP::delayTime, 0.1f);
        dsp.setParameter(DelayDSP::feedback, c.feedback);
        dsp.setParameter(DelayDSP::lowPassCutoff, 22000.0f); // above 0.45 × the rate: no filter
        const auto out = sxtest::renderThrough(dsp, impulse(16000));
        EXPECT_EQ(out[0], 0.0f) << "fully wet";
        // 0.1 s in single precision is a ten-thousandth of a sample past 4800.
        EXPECT_NEAR(out[4800], 1.0f, 1e-4);
        EXPECT_NEAR(out[9600], c.second, 1e-4);
        EXPECT_NEAR(out[14400], c.third, 1e-4);
        double elsewhere = 0.0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Skips each multiple of 4800 and the sample after it, where the tiny fractional part
            // of the delay spills over. Everything else must be silent.
            if (i % 4800 > 1) {
                elsewhere = std::max(elsewhere, double(std::fabs(out[i])));
            }
        }
        EXPECT_LT(elsewhere, 1e-4);
    }
}

TEST(DelayDSP, ReadsBetweenSamplesMixesAndLowPassesTheEcho)
{
    DelayDSP dsp;
    dsp.prepare(kSampleRate, 2, 256);
    // A quarter of the way between two samples: linear interpolation puts 0.75 of the echo at
    // sample 10 and 0.25 at sample 11.
    dsp.setParameter(DelayDSP::delayTime, float(10.25 / kSampleRate));
    dsp.setParameter(DelayDSP::feedback, 0.0f);
    dsp.setParameter(DelayDSP::lowPassCutoff, 24000.0f);
    dsp.setParameter(DelayDSP::wetDryMix, 40.0f);
    auto out = sxtest::renderThrough(dsp, impulse(64));
    // With 40 % wet, 0.6 of the impulse passes dry at once, and the two parts of the echo come out
    // as 0.3 and 0.1.
    EXPECT_NEAR(out[0], 0.6f, 1e-6);
    EXPECT_NEAR(out[10], 0.4f * 0.75f, 1e-5);
    EXPECT_NEAR(out[11], 0.4f * 0.25f, 1e-5);

    // A 1 kHz cut-off leaves a 100 Hz echo nearly whole and takes a 10 kHz one far down.
    const auto echoLevel = [](double frequency) {
        DelayDSP lowPassed;
        lowPassed.prepare(kSampleRate, 2, 256);
        lowPassed.setParameter(DelayDSP::delayTime, 0.01f);
        lowPassed.setParameter(DelayDSP::feedback, 0.0f);
        lowPassed.setParameter(DelayDSP::lowPassCutoff, 1000.0f);
        const auto echo = sxtest::renderThrough(lowPassed, sxtest::sine(frequency, 0.5, 9600));
        // The difference to the input's own level, so 0 dB means an echo as loud as the tone. The
        // last 4800 frames lie well past the 480-sample delay, where the echo is steady.
        return sxtest::amplitudeDecibels(sxtest::lastFrames(echo, 4800)) - sxtest::decibels(0.5);
    };
    EXPECT_NEAR(echoLevel(100.0), 0.0, 0.2);
    EXPECT_LT(echoLevel(10000.0), -35.0);

    // Kept as written, used inside the range.
    dsp.setParameter(DelayDSP::wetDryMix, 250.0f);
    EXPECT_EQ(dsp.parameter(DelayDSP::wetDryMix), 250.0f);
    // Fully wet, so nothing comes out at once; 250 % taken literally would give a dry gain of
    // −1.5. The first impulse can't disturb this, as its echo ended 11 samples into the previous
    // render.
    out = sxtest::renderThrough(dsp, impulse(64));
    EXPECT_EQ(out[0], 0.0f);
}

TEST(ReverbDSP, PresetsSetTheTailAndMixZeroIsDry)
{
    const auto tail = [](AVAudioUnitReverbPreset preset) {
        const DenormalGuard denormals; // as on the render thread
        ReverbDSP dsp;
        dsp.prepare(kSampleRate, 2, 256);
        // A new unit for each preset, so the level measured belongs to that preset's tail alone.
        dsp.loadPreset(preset);
        const auto out = sxtest::renderThrough(dsp, impulse(48000));
        EXPECT_TRUE(sxtest::allFiniteAndNormal(out));
        const double level = sxtest::rms(std::span<const float>(out).subspan(14400, 9600)); // 0.3 … 0.5 s
        return level;
    };
    EXPECT_EQ(ReverbDSP().preset(), AVAudioUnitReverbPreset::mediumRoom);
    // The window starts 0.3 s after the impulse, where a longer decay shows as a higher level.
    // Each step up in room size must at least double it, a gap of 6 dB.
    const double small = tail(AVAudioUnitReverbPreset::smallRoom);
    const double medium = tail(AVAudioUnitReverbPreset::mediumRoom);
    const double hall = tail(AVAudioUnitReverbPreset::largeHall);
    EXPECT_GT(medium, 0.0);
    EXPECT_GT(medium, 2.0 * small);
    EXPECT_GT(hall, 2.0 * medium);

    ReverbDSP dry;
    dry.prepare(kSampleRate, 2, 256);
    dry.setParameter(ReverbDSP::wetDryMix, 0.0f);
    const auto input = sxtest::sine(440.0, 0.5, 2400);
    // Compared for exact equality: at mix zero the reverb may not add even a rounding error.
    EXPECT_EQ(sxtest::renderThrough(dry, input), input);
}

// The −5 … −25 dB slope of the backward-integrated energy, as seconds to fall 60 dB.
double decayTime(std::span<const float> response)
{
    // One element longer than the response, so that the last sample can add to a zero above it.
    // Running backwards, energy[i] is what is still to come from sample i on; it never rises with
    // time, unlike the raw samples.
    std::vector<double> energy(response.size() + 1, 0.0);
    for (std::size_t i = response.size(); i-- > 0;) {
        energy[i] = energy[i + 1] + double(response[i]) * response[i];
    }
    // Zero doubles as "not found yet" in both. That works because the level at sample 0 is 0 dB by
    // definition and can't meet either limit.
    std::size_t from = 0, to = 0;
    for (std::size_t i = 0; i < response.size(); ++i) {
        const double level = 10.0 * std::log10(energy[i] / energy[0]);
        if (from == 0 && level <= -5.0) {
            from = i;
        }
        if (level <= -25.0) {
            to = i;
            break;
        }
    }
    // The 20 dB stretch is scaled up to 60 dB: 32000 samples between the two points give 3 · 32000
    // / 48000 = 2 s. A response that never falls to −25 dB gives 0.
    return to > from ? 60.0 / 20.0 * double(to - from) / kSampleRate : 0.0;
}

std::vector<float> lowPassed(std::vector<float> samples, float cutoff)
{
    sp_data sp{};
    sp.sample_rate = int(kSampleRate);
    // Two passes, each with a newly initialised filter, double the slope and keep neighbouring
    // bands from masking the decay being measured.
    for (int pass = 0; pass < 2; ++pass) {
        sp_butlp filter{};
        sp_butlp_init(&sp, &filter);
        filter.cutoff = cutoff;
        for (float &s : samples) {
            float out = 0.0f;
            sp_butlp_compute(&sp, &filter, &s, &out);
            s = out;
        }
    }
    return samples;
}

TEST(Reverb2DSP, DecaysInEachBandInItsDecayTime)
{
    const DenormalGuard denormals;
    Reverb2DSP dsp;
    dsp.prepare(kSampleRate, 2, 256);
    dsp.setParameter(Reverb2DSP::decayTimeAt0Hz, 2.0f);
    dsp.setParameter(Reverb2DSP::decayTimeAtNyquist, 0.4f);
    dsp.setParameter(Reverb2DSP::maxDelayTime, 0.08f);
    // Two seconds hold the full 60 dB of the slower band, so cutting the response off there hardly
    // bends the −5 to −25 dB stretch.
    const auto response = sxtest::renderThrough(dsp, impulse(std::size_t(2.0 * kSampleRate)));
    ASSERT_TRUE(sxtest::allFiniteAndNormal(response));

    // Low band: below 200 Hz. High band: the band around Nyquist, moved to DC by (−1)ⁿ.
    const auto low = lowPassed(response, 200.0f);
    // Negating every second sample mirrors the spectrum: 23.6 kHz lands on 400 Hz, so the 500 Hz
    // low-pass below keeps what was the top 500 Hz.
    auto flipped = response;
    for (std::size_t i = 1; i < flipped.size(); i += 2) {
        flipped[i] = -flipped[i];
    }
    const auto high = lowPassed(flipped, 500.0f);
    // Both tolerances are a fifth of the decay time asked for.
    EXPECT_NEAR(decayTime(low), 2.0, 0.4);
    EXPECT_NEAR(decayTime(high), 0.4, 0.08);
}

TEST(Reverb2DSP, GainScalesTheWetPathMixZeroIsDryAndTheDefaultsAreItsOwn)
{
    const auto wet = [](float gain) {
        Reverb2DSP dsp;
        dsp.prepare(kSampleRate, 2, 256);
        dsp.setParameter(Reverb2DSP::gain, gain);
        return sxtest::rms(sxtest::renderThrough(dsp, impulse(9600)));
    };
    // Differences between two runs cancel the reverb's own level and leave the gain alone. A gain
    // of −40 acts as −20, the lower end of the range.
    EXPECT_NEAR(sxtest::decibels(wet(20.0f)) - sxtest::decibels(wet(0.0f)), 20.0, 0.01);
    EXPECT_NEAR(sxtest::decibels(wet(-40.0f)) - sxtest::decibels(wet(0.0f)), -20.0, 0.01) << "used inside the range";

    Reverb2DSP dry;
    dry.prepare(kSampleRate, 2, 256);
    dry.setParameter(Reverb2DSP::dryWetMix, 0.0f);
    const auto input = sxtest::sine(440.0, 0.5, 2400);
    EXPECT_EQ(sxtest::renderThrough(dry, input), input);

    const std::vector<float> defaults{100.0f, 0.0f, 0.008f, 0.05f, 1.0f, 0.5f, 1.0f};
    // Address 0 was set to 0 on this unit above, so that is what it must return; the other six
    // still hold their defaults.
    for (AUParameterAddress a = 0; a < 7; ++a) {
        EXPECT_EQ(dry.parameter(a), a == 0 ? 0.0f : defaults[std::size_t(a)]) << a;
    }
}

TEST(Reverb2DSP, TheRandomisationRedrawsTheEarlyReflections)
{
    const auto early = [](float randomize) {
        Reverb2DSP dsp;
        dsp.prepare(kSampleRate, 2, 256);
        dsp.setParameter(Reverb2DSP::randomizeReflections, randomize);
        auto out = sxtest::renderThrough(dsp, impulse(2400));
        out.resize(std::size_t(0.05 * kSampleRate)); // the taps lie between the two delays
        return out;
    };
    // The same setting must give identical samples from two separate units, so the draw depends on
    // the parameter and not on a clock or shared state. A different setting must give different
    // ones.
    EXPECT_EQ(early(1.0f), early(1.0f));
    EXPECT_NE(early(1.0f), early(2.0f));
}

} // namespace
