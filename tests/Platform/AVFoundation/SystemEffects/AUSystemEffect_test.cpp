/*
 * Checks the system effects as a client meets them: made from an AudioComponentDescription,
 * reached through the AudioUnit C calls and run inside an engine. The first tests render no audio;
 * they compare registered names, default parameters and error codes. The later ones share a
 * fixture that wires a sine generator through the effect to the output and renders offline, so no
 * audio device or real-time clock is involved. Such a test calls build() first, then alternates
 * between changing the amplitude or a parameter and calling render(); engine and effect carry
 * their state from one render() to the next.
 */
#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/AVAudioUnitEffect.hpp"
#include "Platform/AVFoundation/SystemEffects/AUSystemEffect.hpp"
#include "Platform/AudioToolbox/AudioUnitParameters.hpp"
#include "SystemEffectSignals.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The descriptions made here differ in the subtype alone, so that is what decides which effect, if
// one is found, make() returns.
AudioComponentDescription systemEffect(OSType subtype)
{
    return {kAudioUnitType_Effect, subtype, kAudioUnitManufacturer_Apple, 0, 0};
}

// One effect with the name it must report and the parameter values it must hold before anything is
// written to it.
struct DefaultCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char *name;
    OSType subtype;
    const char *registeredName;
    // Keyed by the raw parameter numbers a client passes, so a renumbered parameter shows up as a
    // wrong default or an error.
    std::vector<std::pair<AudioUnitParameterID, float>> defaults;
};

class SystemEffectDefaults : public testing::TestWithParam<DefaultCase> {};

TEST_P(SystemEffectDefaults, IsAnEffectByItsDescriptionHoldingItsOwnDefaults)
{
    const DefaultCase &c = GetParam();
    auto effect = AVAudioUnitEffect::make(systemEffect(c.subtype));
    EXPECT_EQ(effect->audioUnitName(), c.registeredName);
    AudioUnit unit = effect->audioUnit().get();
    for (auto [id, expected] : c.defaults) {
        // Matches none of the listed defaults, so a call that reported noErr without writing a
        // value would still fail the comparison below.
        float value = -1234.0f;
        EXPECT_EQ(AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &value), noErr) << id;
        EXPECT_FLOAT_EQ(value, expected) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Units, SystemEffectDefaults,
                         testing::Values(DefaultCase{"DynamicsProcessor",
                                                     kAudioUnitSubType_DynamicsProcessor,
                                                     "AUDynamicsProcessor",
                                                     {{0, -20},
                                                      {1, 5},
                                                      {2, 2},
                                                      {3, -100},
                                                      {4, 0.001f},
                                                      {5, 0.05f},
                                                      {6, 0},
                                                      {1000, 0},
                                                      {2000, 0},
                                                      {3000, 0}}},
                                         DefaultCase{"PeakLimiter",
                                                     kAudioUnitSubType_PeakLimiter,
                                                     "AUPeakLimiter",
                                                     {{0, 0.012f}, {1, 0.024f}, {2, 0}}},
                                         DefaultCase{"Distortion",
                                                     kAudioUnitSubType_Distortion,
                                                     "AUDistortion",
                                                     {{0, 0.1f},
                                                      {1, 1},
                                                      {2, 0},
                                                      {3, 0},
                                                      {4, 0},
                                                      {5, 100},
                                                      {6, 100},
                                                      {7, 0},
                                                      {8, 0},
                                                      {9, 0},
                                                      {10, 100},
                                                      {11, 100},
                                                      {12, 50},
                                                      {13, 0},
                                                      {14, -6},
                                                      {15, 50}}}),
                         [](const auto &info) { return std::string(info.param.name); });

// Writes one parameter, then makes calls that must each be refused with their own error code, and
// finally reads the parameter again to prove that the refused writes left no trace.
TEST(SystemEffectParameters, KeepWhatIsWrittenAndRefuseOtherScopesElementsAndIdentifiers)
{
    auto effect = AVAudioUnitEffect::make(systemEffect(kAudioUnitSubType_Distortion));
    AudioUnit unit = effect->audioUnit().get();
    float value = 0.0f;
    EXPECT_EQ(AudioUnitSetParameter(unit, 2, kAudioUnitScope_Global, 0, 200.0f, 0), noErr);
    EXPECT_EQ(AudioUnitGetParameter(unit, 2, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_EQ(value, 200.0f);

    // A marker for the refused read below: it must still be 7 afterwards, which shows that a
    // failing get leaves the caller's variable alone.
    value = 7.0f;
    // The parameters live in the global scope, element 0. Each of these two writes gets one of the
    // two wrong, so the code returned tells which check refused it.
    EXPECT_EQ(AudioUnitSetParameter(unit, 2, kAudioUnitScope_Input, 0, 1.0f, 0), kAudioUnitErr_InvalidScope);
    EXPECT_EQ(AudioUnitSetParameter(unit, 2, kAudioUnitScope_Global, 1, 1.0f, 0),
              kAudioUnitErr_InvalidElement);
    // The distortion's identifiers run from 0 to 15, so 16 is the first one past the end.
    EXPECT_EQ(AudioUnitGetParameter(unit, 16, kAudioUnitScope_Global, 0, &value),
              kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(AudioUnitSetParameter(nullptr, 2, kAudioUnitScope_Global, 0, 1.0f, 0), kAudio_ParamError);
    EXPECT_EQ(value, 7.0f);
    // Still 200 and not 1: neither refused write reached the stored value.
    EXPECT_EQ(AudioUnitGetParameter(unit, 2, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_EQ(value, 200.0f);
}

// A subtype that no effect is registered under has to end in an exception at make(), not in an
// effect that fails later.
TEST(SystemEffectParameters, AnUnknownDescriptionIsRefused)
{
    EXPECT_THROW(AVAudioUnitEffect::make(systemEffect(fourCharCode("none"))), NSError);
}

// A sine generator whose amplitude the test sets between cycles.
class SineUnit : public AURenderUnit {
  public:
    // With no input bus the unit is a pure generator, which is why its render block leaves the
    // pull block unused.
    std::uint32_t inputBusCount() const override { return 0; }
    AURenderBlock renderBlock() override
    {
        // The block captures this, not a copy of the amplitude, so it reads the current value in
        // each cycle. The unit must therefore outlive the block; the fixture's source member keeps
        // it alive.
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderPullInputBlock &) -> OSStatus {
            for (std::uint32_t c = 0; c < output->mNumberBuffers; ++c) {
                auto *samples = static_cast<float *>(output->mBuffers[c].mData);
                for (AUAudioFrameCount i = 0; i < frames; ++i) {
                    // Time comes from the cycle's timestamp and not from a counter of its own, so
                    // the phase runs on without a jump from one 512-frame cycle to the next.
                    const double t = (timestamp->mSampleTime + i) / sxtest::kSampleRate;
                    samples[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * t));
                }
            }
            return noErr;
        };
    }
    double amplitude = 0.5;
};

// Owns the chain of sine source, effect and engine output, along with the buffer the engine
// renders into. build() must run before the other helpers, since effect and buffer are null until
// then.
struct EffectInEngine : testing::Test {
    void build(OSType subtype)
    {
        effect = AVAudioUnitEffect::make(systemEffect(subtype));
        const AVAudioFormat format(sxtest::kSampleRate, 2);
        auto sourceNode = AVAudioUnit::make(source);
        engine->attach(sourceNode);
        engine->attach(effect);
        engine->connect(sourceNode, effect, format);
        engine->connect(effect, engine->outputNode(), format);
        // Manual rendering has to be enabled while the engine is stopped, so this comes before
        // start(). The 512 is the largest cycle the engine will render, and render() asks for
        // exactly that many frames.
        engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, 512);
        engine->start();
        buffer = AVAudioPCMBuffer::make(format, 512);
    }
    // Renders the seconds given and returns the first channel.
    std::vector<float> render(double seconds)
    {
        std::vector<float> out;
        // Only whole cycles are rendered, so the result is a little shorter than asked: 0.5 s at
        // 48 kHz is 46.875 cycles, which gives 46 cycles or 23552 frames.
        for (int n = 0; n < int(seconds * sxtest::kSampleRate / 512); ++n) {
            EXPECT_EQ(engine->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
            // The buffer is reused by the next cycle, so its samples are copied out before the
            // loop goes on.
            out.insert(out.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + 512);
        }
        return out;
    }
    float parameter(AudioUnitParameterID id)
    {
        // The status is not checked; a read that fails without writing returns −1, which lies
        // outside what the tests here expect of a meter.
        float value = -1.0f;
        AudioUnitGetParameter(effect->audioUnit().get(), id, kAudioUnitScope_Global, 0, &value);
        return value;
    }
    void set(AudioUnitParameterID id, float value)
    {
        // ASSERT leaves only this function on failure; the calling test is marked as failed but
        // carries on.
        ASSERT_EQ(AudioUnitSetParameter(effect->audioUnit().get(), id, kAudioUnitScope_Global, 0, value, 0),
                  noErr);
    }
    // Stops the engine while source, effect and buffer still exist, since members are destroyed
    // only after this body has run.
    ~EffectInEngine() override { engine->stop(); }

    std::shared_ptr<AVAudioEngine> engine = AVAudioEngine::make();
    std::shared_ptr<SineUnit> source = std::make_shared<SineUnit>();
    std::shared_ptr<AVAudioUnitEffect> effect;
    std::shared_ptr<AVAudioPCMBuffer> buffer;
};

TEST_F(EffectInEngine, PeakLimiterKeepsTheEnginesOutputUnderFullScale)
{
    build(kAudioUnitSubType_PeakLimiter);
    // Three times full scale, about 9.5 dB too loud, so the limiter has to work from the first
    // cycles on.
    source->amplitude = 3.0;
    const auto out = render(0.5);
    // The bound covers the whole output, the onset included, where a limiter that reacts late
    // would let a peak through.
    EXPECT_LE(sxtest::peak(out), 1.0);
    // The last 0.1 s must also come close to full scale; otherwise an effect that merely turned
    // everything down would pass.
    EXPECT_GT(sxtest::peak(std::span<const float>(out).last(4800)), 0.98);
}

TEST_F(EffectInEngine, DynamicsProcessorReportsWhatPassesThroughIt)
{
    build(kAudioUnitSubType_DynamicsProcessor);
    source->amplitude = 1.0;
    const auto out = render(0.5);
    // The input meter is a linear amplitude, here 1.0. The output meter is linear too and is
    // converted to decibels before it is compared.
    EXPECT_NEAR(parameter(2000), 1.0, 0.03);
    EXPECT_NEAR(20.0 * std::log10(parameter(3000)), -20.0 + 5.0 * std::tanh(4.0), 0.25);
    // The compressor's gain is already in decibels. With the input at 0 dB it equals the output
    // level: −20 + 5·tanh(4) is about −15.
    EXPECT_NEAR(parameter(1000), -20.0 + 5.0 * std::tanh(4.0), 0.25);
    EXPECT_NEAR(sxtest::amplitudeDecibels(std::span<const float>(out).last(4800)),
                -20.0 + 5.0 * std::tanh(4.0), 0.25);
}

TEST_F(EffectInEngine, DistortionFollowsWritesBetweenCycles)
{
    build(kAudioUnitSubType_Distortion);
    set(13, 100.0f); // ring-modulate everything
    set(15, 100.0f);
    // With both modulators at their default of 100 Hz the 1 kHz tone moves to 900 and 1100 Hz, so
    // almost nothing may be left at 1 kHz.
    const auto wet = render(0.25);
    EXPECT_LT(sxtest::magnitudeAt(std::span<const float>(wet).last(4800), 1000.0, sxtest::kSampleRate), 0.01);

    set(15, 0.0f);
    // The same running engine picks up the new mix. Only the last 0.1 s is measured, which leaves
    // out the cycles right after the write; the source's 0.5 must be back there.
    const auto dry = render(0.2);
    EXPECT_NEAR(sxtest::magnitudeAt(std::span<const float>(dry).last(4800), 1000.0, sxtest::kSampleRate), 0.5,
                1e-3);
}

} // namespace
