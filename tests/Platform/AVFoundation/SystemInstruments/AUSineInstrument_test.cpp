// The system instrument by its sound: pitch, level, bend, release, all-notes-off, voices.

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/SystemInstruments/AUSineInstrument.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

namespace {

// Both the connection and the render format use this rate, so frame counts turn straight into
// time: 4800 frames are 100 ms.
constexpr double kRate = 48000;
const AudioComponentDescription kSine{kAudioUnitType_MusicDevice, kAudioUnitSubType_SineInstrument,
                                      fourCharCode("appl"), 0, 0};

// Puts the system instrument into an engine that renders offline, so a test pulls an exact number
// of frames and no audio device or clock takes part. Notes and bends sent between two render calls
// take effect in the later one.
struct SineInstrument : ::testing::Test {
    SineInstrument()
    {
        // The next lines use the instrument at once, so the fixture relies on the handler having
        // run before instantiate returns. The cast leaves null if the unit is not a MIDI
        // instrument.
        AVAudioUnit::instantiate(kSine, {}, [&](std::shared_ptr<AVAudioUnit> unit, std::optional<NSError>) {
            instrument = std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(unit);
        });
        engine->attach(instrument);
        engine->connect(instrument, engine->outputNode(), AVAudioFormat(kRate, 2));
        // Manual rendering has to be chosen while the engine is stopped, hence before start. The
        // 512 is the largest frame count one render call may ask for, and render() keeps to it.
        engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, AVAudioFormat(kRate, 2), 512);
        engine->start();
    }
    ~SineInstrument() override { engine->stop(); }

    /// Renders the seconds; returns channel 0 and checks channel 1 matches it.
    std::vector<float> render(double seconds)
    {
        std::vector<float> left;
        auto buffer = AVAudioPCMBuffer::make(AVAudioFormat(kRate, 2), 512);
        auto frames = std::size_t(seconds * kRate);
        // Works in chunks of at most 512 frames: 0.5 s is 24000 frames, made of 46 full chunks and
        // a last one of 448. Successive calls continue the same sound without a gap.
        while (frames > 0) {
            const auto n = AVAudioFrameCount(std::min<std::size_t>(frames, 512));
            EXPECT_EQ(engine->renderOffline(n, *buffer), AVAudioEngineManualRenderingStatus::success);
            for (AVAudioFrameCount i = 0; i < n; ++i) {
                left.push_back(buffer->floatChannelData()[0][i]);
                EXPECT_EQ(buffer->floatChannelData()[1][i], buffer->floatChannelData()[0][i]);
            }
            frames -= n;
        }
        return left;
    }

    std::shared_ptr<AVAudioEngine> engine = AVAudioEngine::make();
    std::shared_ptr<AVAudioUnitMIDIInstrument> instrument;
};

TEST_F(SineInstrument, IsRegisteredFromTheStartAsAnInstrument)
{
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(instrument->name(), "AUSineInstrument");
    EXPECT_EQ(instrument->audioComponentDescription().componentSubType, kAudioUnitSubType_SineInstrument);
}

TEST_F(SineInstrument, PlaysTheEqualTemperedPitchAtAVelocityScaledPeak)
{
    struct Case {
        std::uint8_t note;
        std::uint8_t velocity;
    };
    // The three notes lie at 440, 261.63 and 880 Hz, with peaks of 0.25, about 0.126 and about
    // 0.039.
    for (const Case c : {Case{69, 127}, Case{60, 64}, Case{81, 20}}) {
        SCOPED_TRACE(int(c.note));
        instrument->startNote(c.note, c.velocity, 0);
        const auto sound = render(0.5);
        // Leaves out the first 2400 frames (50 ms), so the 5 ms attack cannot disturb the pitch or
        // the peak.
        const std::span<const float> steady(sound.data() + 2400, sound.size() - 2400);
        EXPECT_NEAR(sxtest::zeroCrossingFrequency(steady, kRate), 440.0 * std::exp2((c.note - 69) / 12.0), 0.05);
        // Sampling misses the true crest by well under 0.3 %.
        EXPECT_NEAR(sxtest::peak(steady), 0.25 * c.velocity / 127.0, 0.003 * 0.25 * c.velocity / 127.0);
        // The attack takes 5 ms: nothing reaches the peak before.
        EXPECT_LT(sxtest::peak(std::span<const float>(sound.data(), 200)), 0.25 * c.velocity / 127.0 * 0.9);
        // The 100 ms rendered after the stop let the release run out. Otherwise the old note would
        // sound into the next case and spoil its peak.
        instrument->stopNote(c.note, 0);
        render(0.1);
    }
}

TEST_F(SineInstrument, BendMovesByUpToTwoSemitonesAndRests)
{
    struct Case {
        std::uint16_t bend;
        double hertz;
    };
    // One note is held through all three cases, so each bend has to act on a voice that is already
    // sounding.
    instrument->startNote(69, 100, 0);
    // The bend has 14 bits with its centre at 8192. Two semitones up from 440 Hz is 440 × 2^(2/12)
    // = 493.9, two down is 392.0, and the last case shows that the centre brings the pitch back.
    for (const Case c : {Case{16383, 493.9}, Case{0, 392.0}, Case{8192, 440.0}}) {
        SCOPED_TRACE(c.bend);
        instrument->sendPitchBend(c.bend, 0);
        EXPECT_NEAR(sxtest::zeroCrossingFrequency(render(0.5), kRate), c.hertz, 0.1);
    }
}

TEST_F(SineInstrument, IsSilentSixtyMillisecondsAfterTheStop)
{
    instrument->startNote(69, 127, 0);
    render(0.1);
    instrument->stopNote(69, 0);
    const auto release = render(0.1);
    const std::span<const float> all(release);
    EXPECT_GT(sxtest::peak(all.first(480)), 0.1); // still sounding in the first 10 ms
    // From frame 2880 of 4800 on, the samples must be exactly zero, not merely quiet, so the voice
    // has to end and not just fade forever.
    EXPECT_EQ(sxtest::peak(all.subspan(std::size_t(0.06 * kRate))), 0.0);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(all));
}

TEST_F(SineInstrument, ControllerOneTwentyThreeStopsEveryNoteOfTheChannel)
{
    instrument->startNote(60, 127, 0);
    instrument->startNote(64, 127, 0);
    instrument->startNote(67, 127, 1);
    render(0.05);
    // Controller 123 goes to channel 0 only, which holds notes 60 and 64. Note 67 on channel 1
    // must go on sounding.
    instrument->sendController(123, 0, 0);
    const auto after = render(0.2);
    // The first 4800 frames hold the release of the two stopped notes, so the measurement starts
    // 100 ms in.
    const std::span<const float> tail(after.data() + 4800, after.size() - 4800);
    // Only channel 1's note is left.
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(tail, kRate), 440.0 * std::exp2((67 - 69) / 12.0), 0.05);
    EXPECT_NEAR(sxtest::peak(tail), 0.25, 0.001);
}

TEST_F(SineInstrument, SixteenVoicesSoundTogetherAndASeventeenthTakesTheOldest)
{
    const auto hertz = [](int note) { return 440.0 * std::exp2((note - 69) / 12.0); };
    // Notes 60 to 75 start in rising order with no rendering between them, so only the order of
    // the calls makes note 60 the oldest.
    for (std::uint8_t n = 0; n < 16; ++n) {
        instrument->startNote(std::uint8_t(60 + n), 127, 0);
    }
    const auto sixteen = render(1.0);
    // A full-velocity voice peaks at 0.25, so more than 0.2 at its own frequency means it is
    // sounding. The peak of the mix would say nothing about single voices.
    EXPECT_GT(sxtest::magnitudeAt(std::span<const float>(sixteen), hertz(60), kRate), 0.2);
    EXPECT_GT(sxtest::magnitudeAt(std::span<const float>(sixteen), hertz(75), kRate), 0.2);
    instrument->startNote(100, 127, 0);
    // Rendered and dropped, so that the changeover from the taken voice to the new one stays out
    // of the measured second.
    render(0.1);
    const auto seventeen = render(1.0);
    const std::span<const float> late(seventeen);
    EXPECT_GT(sxtest::magnitudeAt(late, hertz(100), kRate), 0.2);
    // Notes 60 and 61 are about 15.6 Hz apart, which one second of sound separates well. The limit
    // of 0.03 leaves room for a little leakage from the other voices.
    EXPECT_LT(sxtest::magnitudeAt(late, hertz(60), kRate), 0.03);
    EXPECT_GT(sxtest::magnitudeAt(late, hertz(61), kRate), 0.2);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(late));
}

} // namespace
