/*
 * Checks a metronome that clicks through a sampler, from the arithmetic of its beats up to the
 * sound in a running engine. Most sound checks call `clicks` by hand with a time stamp and a
 * stretch, then render the sampler's unit alone to hear which beats were sent. Only the engine
 * test runs the whole path, where play starts the timeline and the rendered cycles bring the
 * clicks. Beat positions are in samples: at 120 beats a minute and 44,100 Hz a beat is 22,050.
 * Renders of one unit follow each other in sample time, so each hears what was sent just before
 * it.
 */
#include "Sonorix/Sequencing/SXSamplerMetronome.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Sonorix/Nodes/Playback/Samplers/AppleSampler/SXPresetManager.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/SoundFiles.hpp"
#include "support/TestSupport.hpp"
#include "support/UnitRendering.hpp"

#include <gtest/gtest.h>

namespace {

constexpr double kRate = 44100;

std::vector<float> left(const std::vector<float> &both)
{
    // The channels lie one after the other, not interleaved, so the first half is the left one.
    return {both.begin(), both.begin() + std::ptrdiff_t(both.size() / 2)};
}

std::vector<float> slice(const std::vector<float> &samples, std::size_t from, std::size_t to)
{
    // Only `to` is cut to the size; `from` must not lie past the end.
    return {samples.begin() + std::ptrdiff_t(from), samples.begin() + std::ptrdiff_t(std::min(to, samples.size()))};
}

/// The first frame of each sound that follows at least `gap` silent frames.
std::vector<std::size_t> onsets(const std::vector<float> &samples, std::size_t gap = 1000)
{
    std::vector<std::size_t> found;
    // Starting at `gap` lets a sound on the very first frame count as an onset.
    std::size_t silent = gap;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0.0f) {
            if (silent >= gap) {
                found.push_back(i);
            }
            silent = 0;
        } else {
            // Single zero samples inside a beep make runs far below `gap`, so they do not split
            // it. Between beats there are 22,050 - 1,719 = 20,331 silent frames, well above it.
            ++silent;
        }
    }
    return found;
}

class SamplerMetronome : public sxtest::GraphFixture {
  protected:
    std::shared_ptr<SXSamplerMetronome> metronome = SXSamplerMetronome::make();
};

TEST_F(SamplerMetronome, ABarOfFourAtOneTwentyClicksEveryHalfSecond)
{
    EXPECT_EQ(metronome->tempo(), 120);
    EXPECT_EQ(metronome->beatCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(metronome->trigger(i), 22050.0 * i);
    }
    // Four beats of 22,050 samples.
    EXPECT_EQ(metronome->loopEnd(), 88200u);
    EXPECT_FALSE(metronome->isPlaying());

    // The default beeps: 1,719 frames each, on keys 0 and 1 of a one-shot preset.
    AVAudioFile low(AVAudioFile::ForReading{}, std::filesystem::path(NSTemporaryDirectory()) / "lowBeep.caf");
    EXPECT_EQ(low.length(), 1719);
    const auto preset = ::preset(*metronome);
    ASSERT_TRUE(preset);
    EXPECT_TRUE(SXAUPresetAccess::oneShot(*preset));
    EXPECT_EQ(SXAUPresetAccess::zones(*preset)->array()->size(), 2u);
}

TEST_F(SamplerMetronome, AStretchClicksTheBeatsInsideIt)
{
    auto &unit = *metronome->audioUnit();
    // Beat 1 at 22,050 in a stretch from 22,000: sample offset 50, key 0 (the low beep).
    metronome->clicks(AudioTimeStamp{22000.0, 0, 1.0, kAudioTimeStampSampleTimeValid}, 0, 512);
    const auto beat = left(sxtest::renderCycle(unit, 4096, 0));
    // Includes frame 50 itself, where the beep begins with a sample of zero.
    EXPECT_EQ(sxtest::peak(slice(beat, 0, 51)), 0.0);
    EXPECT_GT(sxtest::peak(slice(beat, 51, 300)), 0.0);
    EXPECT_EQ(sxtest::peak(slice(beat, 50 + 1719, 4096)), 0.0) << "a one-shot beep of 1,719 frames";
    // Frames 200 to 1,400 lie inside the beep, which runs from 50 to 1,769, so neither its start
    // nor the silence after it disturbs the count of crossings.
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(slice(beat, 200, 1400), kRate), 523.25, 5.0);
    EXPECT_NEAR(sxtest::peak(beat), 0.75, 0.05);

    // The down beat: key 1, the high beep.
    metronome->clicks(AudioTimeStamp{88200.0 * 3, 0, 1.0, kAudioTimeStampSampleTimeValid}, 100, 256);
    // The stamp lies on the start of the fourth bar, but the stretch begins 100 frames after it,
    // so that down beat is already past and the next beat is far off.
    EXPECT_EQ(sxtest::peak(left(sxtest::renderCycle(unit, 4096, 4096))), 0.0) << "no beat in that stretch";
    metronome->clicks(AudioTimeStamp{0.0, 0, 1.0, kAudioTimeStampSampleTimeValid}, 0, 512);
    const auto down = left(sxtest::renderCycle(unit, 4096, 8192));
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(slice(down, 200, 1400), kRate), 1046.5, 8.0);
    EXPECT_NEAR(sxtest::peak(down), 1.0, 0.05);
}

TEST_F(SamplerMetronome, PlaysItsBarInAnEngine)
{
    // Set before anything is connected or started, since the spacing of 22,050 checked below holds
    // at this rate only.
    SXSettings::setSampleRate(kRate);
    engine()->attach(metronome);
    engine()->connect(metronome, engine()->mainMixerNode(), AVAudioFormat(kRate, 2));
    startOffline(512);
    auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 512);
    // One cycle first: the timeline then starts at the next one.
    ASSERT_EQ(engine()->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
    metronome->play();
    std::vector<float> out;
    for (int cycle = 0; cycle < 360; ++cycle) { // a little over two bars
        ASSERT_EQ(engine()->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
        out.insert(out.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + 512);
    }
    EXPECT_TRUE(metronome->isPlaying());
    const auto found = onsets(out);
    ASSERT_GE(found.size(), 8u) << (found.empty() ? 0 : found[0]);
    // Clicks are measured from the first one heard, so the test does not depend on how many frames
    // pass before the timeline starts.
    const std::size_t start = found[0];
    for (std::size_t i = 0; i < 8; ++i) {
        // The beep's first sample is silent (its fade starts at 0).
        EXPECT_EQ(found[i] - start, 22050 * i) << i;
    }
}

TEST_F(SamplerMetronome, TempoAndBarChangesKeepTheBeatPosition)
{
    // Beat 1.5 is sample 33,075 at 120 beats a minute and 66,150 at 60, so setTempo has to move
    // the position in samples for the beat to stay.
    metronome->setBeatTime(1.5);
    metronome->setTempo(60);
    EXPECT_NEAR(metronome->beatTime(), 1.5, 1e-4);
    EXPECT_DOUBLE_EQ(metronome->trigger(1), 44100);
    metronome->setBeatTime(3.5);
    metronome->setTempo(120);
    EXPECT_NEAR(metronome->beatTime(), 3.5, 1e-4);

    metronome->setBeatCount(8);
    // Beat 6 does not exist in a bar of four: it wraps to 6 - 4 = 2.
    metronome->setBeatTime(6);
    metronome->setBeatCount(4);
    EXPECT_NEAR(metronome->beatTime(), 2, 1e-4);
    EXPECT_EQ(metronome->loopEnd(), 88200u);

    LogCapture capture;
    // Both counts are refused, not clamped: each logs a message and the bar keeps its four beats.
    metronome->setBeatCount(40);
    metronome->setBeatCount(-2);
    EXPECT_EQ(metronome->beatCount(), 4);
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Beats must be <= 32");
}

TEST_F(SamplerMetronome, VolumesAreBytesSentAsVelocities)
{
    metronome->setBeatVolume(0.5f);
    // 0.5 × 255 is 127.5, kept as the byte 127, so the value read back is a little under one half.
    // Values outside 0 to 1 are clamped.
    EXPECT_FLOAT_EQ(metronome->beatVolume(), 127.0f / 255);
    metronome->setBeatVolume(1.01f);
    EXPECT_EQ(metronome->beatVolume(), 1.0f);
    metronome->setDownBeatVolume(-3);
    EXPECT_EQ(metronome->downBeatVolume(), 0.0f);
    EXPECT_EQ(SXSamplerMetronome::velocity(255), 127);
    // A velocity is half the volume byte, rounded down, which maps 0 to 255 onto MIDI's 0 to 127.
    EXPECT_EQ(SXSamplerMetronome::velocity(127), 63);
    EXPECT_EQ(SXSamplerMetronome::velocity(0), 0);
}

TEST_F(SamplerMetronome, MissingSoundsLeaveItSilent)
{
    sxtest::ScratchFolder folder;
    const auto tone = folder.path() / "tone.wav";
    sxtest::writeSineWav(tone, 440, 0.1);
    // Only the down-beat sound exists: both keys play it.
    auto only = SXSamplerMetronome::make(folder.path() / "missing.wav", tone);
    const auto preset = ::preset(*only);
    const auto &references = *SXAUPresetAccess::fileReferences(*preset)->dictionary();
    // Both keys share the one file, so it is referenced once.
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(*references.begin()->second.string(), tone.string());

    LogCapture capture;
    only->setDownBeatSound(folder.path() / "gone.wav");
    EXPECT_EQ(capture.messages().at(0), "File doesn't exist at " + (folder.path() / "gone.wav").string());
    // The stretch holds the down beat at sample 0, so the silence comes from the missing sound and
    // not from a missing beat.
    only->clicks(AudioTimeStamp{0.0, 0, 1.0, kAudioTimeStampSampleTimeValid}, 0, 512);
    EXPECT_EQ(sxtest::peak(sxtest::renderCycle(*only->audioUnit(), 2048, 0)), 0.0);
}

} // namespace
