// The drum voices: velocity sets the filter, a hit restarts the patch, notes never end; the
// kick's falling sine and the snare's decaying noise heard through the output.

#include "Sonorix/Nodes/Generators/PhysicalModels/Drums/SXSynthKick.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Drums/SXSynthSnare.hpp"
#include "tests/Sonorix/MIDI/MIDIManagerFixture.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

namespace {

using sxtest::Channels;
constexpr double rate = 44100.0;

struct Drums : sxtest::GraphFixture {
    // Cuts the seconds from..to out of a channel; 0.05 to 0.15 starts at frame 2205. The result is
    // a view into the vector, which must outlive it, and the range must lie within what was
    // rendered, since subspan does not check it.
    static std::span<const float> span(const std::vector<float> &samples, double from, double to)
    {
        return std::span<const float>(samples).subspan(std::size_t(from * rate), std::size_t((to - from) * rate));
    }
};

TEST_F(Drums, TheKicksVelocitySetsCutoffAndResonance)
{
    const auto kick = SXSynthKick::make();
    EXPECT_EQ(kick->filter->cutoffFrequency(), 666.0);
    EXPECT_EQ(kick->filter->resonance(), 0.0);
    // The filter is the last unit of the voice, so its audio unit stands for the whole instrument
    // in the graph.
    EXPECT_EQ(kick->avAudioUnit(), kick->filter->avAudioUnit());
    EXPECT_EQ(kick->name(), "Sonorix MIDI Instrument");
    EXPECT_TRUE(kick->generator->isStarted());
    EXPECT_EQ(kick->generator->patch(), SXSynthKick::operation().programPatch() + " dup ");
    struct Case {
        std::uint8_t velocity;
        double cutoff, resonance;
    };
    // Cutoff is 300 + 366 * v / 127 and resonance 1 - v / 127. Velocity 64 gives 300 + 184.4 =
    // 484.4 and 1 - 0.504 = 0.496, so a softer hit is darker and more resonant.
    for (const Case c : {Case{127, 666.0, 0.0}, Case{64, 484.4, 0.496}, Case{0, 300.0, 1.0}}) {
        kick->play(36, c.velocity, 9, 0.0);
        EXPECT_NEAR(kick->filter->cutoffFrequency(), c.cutoff, 0.05) << int(c.velocity);
        EXPECT_NEAR(kick->filter->resonance(), c.resonance, 0.0005) << int(c.velocity);
    }
    EXPECT_EQ(SXSynthKick::make(std::string("Kick"))->name(), "Kick");
}

TEST_F(Drums, TheSnaresVelocitySetsItsCutoff)
{
    const auto snare = SXSynthSnare::make(0.5, 0.8);
    EXPECT_EQ(snare->cutoff.load(), 1666.0);
    EXPECT_EQ(snare->filter->cutoffFrequency(), 1666.0);
    EXPECT_EQ(snare->filter->resonance(), 0.5);
    EXPECT_EQ(snare->resonance, 0.8);
    EXPECT_EQ(snare->duration, 0.5);
    // The duration is written into the patch text when the snare is made.
    EXPECT_EQ(snare->generator->patch(), SXSynthSnare::operation(0.5).programPatch() + " dup ");
    // Full velocity lifts the cutoff from its starting 1666 to 1900, both in the stored value and
    // in the filter.
    snare->play(38, 127, 0, 0.0);
    EXPECT_EQ(snare->cutoff.load(), 1900.0);
    EXPECT_EQ(snare->filter->cutoffFrequency(), 1900.0);
}

TEST_F(Drums, NotesFromTheMIDIInputHitAndNoteOffsDoNothing)
{
    const auto kick = SXSynthKick::make();
    const miditest::TestSender sender;
    // A note-on for note 36 with velocity 64 on the tenth channel. The cutoff is read right after,
    // so the message has to be handled by the time send returns.
    sender.send(kick->midiIn(), miditest::Bytes{0x99, 0x24, 0x40});
    EXPECT_NEAR(kick->filter->cutoffFrequency(), 300.0 + 366.0 * 64 / 127, 1e-9);
    // A note-off, then a note-on with velocity 0, which MIDI treats as a note-off. Taken as a hit
    // it would set the cutoff to 300, so the unchanged value shows that it was ignored.
    sender.send(kick->midiIn(), miditest::Bytes{0x89, 0x24, 0x00, 0x99, 0x30, 0x00});
    EXPECT_NEAR(kick->filter->cutoffFrequency(), 300.0 + 366.0 * 64 / 127, 1e-9);
}

TEST_F(Drums, AKickIsASineFallingToFortyHertzThatDiesInAThirdOfASecond)
{
    const auto kick = SXSynthKick::make();
    SXManager::setOutput(kick);
    startOffline();
    EXPECT_EQ(sxtest::peak(sxtest::renderOutput(512)[0]), 0.0) << "silent before the first hit";
    kick->play(36, 127, 0, 0.0);
    const Channels out = sxtest::renderOutput(AVAudioFrameCount(0.5 * rate));
    EXPECT_EQ(out[0], out[1]);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
    EXPECT_GT(sxtest::peak(span(out[0], 0.0, 0.05)), 0.3);
    // Measured after the fall in pitch is over. The 0.2 s window holds eight periods of 40 Hz.
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(span(out[0], 0.06, 0.26), rate), 40.0, 1.5);
    // Both windows last 0.05 s, two whole periods of 40 Hz, so their levels can be compared.
    EXPECT_LT(sxtest::rms(span(out[0], 0.2, 0.25)), sxtest::rms(span(out[0], 0.05, 0.1)));
    EXPECT_LT(sxtest::peak(span(out[0], 0.4, 0.5)), 0.01);
}

TEST_F(Drums, ASnareIsNoiseDecayingOverItsDuration)
{
    const auto snare = SXSynthSnare::make(0.5, 0.0);
    SXManager::setOutput(snare);
    startOffline();
    snare->play(38, 127, 0, 0.0);
    snare->duration = 0.1; // changes nothing that sounds
    // Renders past the snare's 0.5 s so that the silence after its end can be checked.
    const Channels out = sxtest::renderOutput(AVAudioFrameCount(0.7 * rate));
    EXPECT_EQ(out[0], out[1]);
    // The filter glides to its cutoff at first, so only the decay's span is measured here.
    const double early = sxtest::rms(span(out[0], 0.05, 0.15));
    const double late = sxtest::rms(span(out[0], 0.4, 0.45));
    EXPECT_GT(early, 0.03);
    // Noise is still sounding at 0.4 s, which shows that the 0.5 s given to make holds and not the
    // 0.1 written later.
    EXPECT_GT(late, 0.0);
    EXPECT_LT(late, early / 3.0);
    EXPECT_LT(sxtest::peak(span(out[0], 0.55, 0.7)), 1e-3) << "over after 0.5 s";
}

} // namespace
