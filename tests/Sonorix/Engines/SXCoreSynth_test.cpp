// The synth engine's voice allocation, pedal, rendering and queue.

#include "Sonorix/Engines/SXCoreSynth.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using SonorixCore::ADSREnvelope;
using SonorixCore::SXCoreSynth;
using SonorixCore::SynthVoice;

constexpr double rate = 44100.0;
// The restart fade lasts 10 ms of 16-frame chunks.
constexpr int fadeChunks = int(0.01 * rate / 16) + 1;

// Equal temperament tuned to A at 440 Hz for note 69: each semitone multiplies by the twelfth root
// of two, so note 60 gives about 261.63 Hz and note 100 about 2637 Hz.
float noteFrequency(int note)
{
    return float(440.0 * std::pow(2.0, (note - 69) / 12.0));
}

// GoogleTest builds a new fixture for each test, so voices, settings and queued events never carry
// over. Notes, stops and pedal moves are queued and reach the voices at the next render, which is
// why the tests render before they inspect a voice.
struct SynthEngine : ::testing::Test {
    SynthEngine() { synth.init(rate); }

    /// Renders `calls` calls of `frames` frames; returns the left channel.
    std::vector<float> render(int calls = 1, unsigned frames = 16)
    {
        std::vector<float> left(std::size_t(calls) * frames, 0.0f), right(left.size(), 0.0f);
        for (int c = 0; c < calls; ++c) {
            // Each call gets pointers moved on by the frames already rendered, so the calls join
            // into one continuous signal.
            float *const outputs[2] = {left.data() + c * frames, right.data() + c * frames};
            synth.render(2, frames, outputs);
        }
        return left;
    }
    // A failed ASSERT here records the failure but returns only from this helper; the calling test
    // runs on.
    void play(int note, int velocity = 100)
    {
        ASSERT_TRUE(synth.playNote(note, velocity, noteFrequency(note)));
    }
    void release(int note) { ASSERT_TRUE(synth.stopNote(note, false)); }
    /// Notes 0…31 on all 32 voices, in voice order.
    void fillVoices()
    {
        for (int note = 0; note < SXCoreSynth::voiceCount; ++note) {
            play(note);
        }
        render();
    }
    // Gives the lowest matching index, or -1 if no voice holds the note. A free voice carries note
    // number -1 itself, so asking for -1 would find a free voice, not report a miss.
    int voiceOf(int note) const
    {
        for (int i = 0; i < SXCoreSynth::voiceCount; ++i) {
            if (synth.voice(i).noteNumber == note) {
                return i;
            }
        }
        return -1;
    }
    const SynthVoice &voice(int i) const { return synth.voice(i); }

    SXCoreSynth synth;
};

TEST_F(SynthEngine, TheThirtyThirdNoteStealsTheVoiceWaitingLongest)
{
    fillVoices();
    play(100);
    render();
    EXPECT_EQ(voiceOf(100), 0);
    EXPECT_EQ(voiceOf(0), -1);
}

TEST_F(SynthEngine, StealingPrefersAReleasingVoiceAndTheLowerIndexOnATie)
{
    // The long release keeps voices 7 and 20 audibly releasing across the few renders below; a
    // release of no length would free them before there was anything to steal.
    synth.setAmpReleaseDurationSeconds(10.0f);
    fillVoices();
    // Held by the pedal, then both released by one pedal-up: the same event, the same age.
    ASSERT_TRUE(synth.sustainPedal(true));
    // Note 20 is let go before note 7, so a choice based on the order of the note-offs would take
    // voice 20 first, and the test would fail.
    release(20);
    release(7);
    ASSERT_TRUE(synth.sustainPedal(false));
    render();
    ASSERT_TRUE(voice(7).ampEnvelope.isReleasing());
    ASSERT_TRUE(voice(20).ampEnvelope.isReleasing());
    play(100); // voice 0 is older, but holds its note
    render();
    EXPECT_EQ(voiceOf(100), 7);
    play(101);
    render();
    EXPECT_EQ(voiceOf(101), 20);
}

TEST_F(SynthEngine, ANoteStruckAgainKeepsItsVoiceAndFirstPitch)
{
    play(60, 50);
    render(4);
    // The 1000 Hz differs on purpose from the first strike's 261.63 Hz, so the last check can tell
    // which frequency the voice kept.
    ASSERT_TRUE(synth.playNote(60, 127, 1000.0f));
    render();
    EXPECT_EQ(voiceOf(60), 0);
    EXPECT_EQ(voice(1).noteNumber, -1);
    EXPECT_TRUE(voice(0).isInRestartFade());
    // 28 chunks make 448 frames, just past the 441 frames of a 10 ms fade.
    render(fadeChunks);
    EXPECT_FALSE(voice(0).isInRestartFade());
    EXPECT_FLOAT_EQ(voice(0).noteVolume, 1.0f);
    EXPECT_FLOAT_EQ(voice(0).noteFrequency, noteFrequency(60));
}

TEST_F(SynthEngine, ThePedalHoldsReleasedNotesUntilItGoesUp)
{
    ASSERT_TRUE(synth.sustainPedal(true));
    play(60);
    play(64);
    release(60);
    release(64);
    render();
    EXPECT_FALSE(voice(0).ampEnvelope.isReleasing());
    EXPECT_FALSE(voice(1).ampEnvelope.isReleasing());
    // With a release of some length the voices can be seen releasing after the pedal-up; otherwise
    // they would already be finished.
    synth.setAmpReleaseDurationSeconds(1.0f);
    ASSERT_TRUE(synth.sustainPedal(false));
    render();
    EXPECT_TRUE(voice(0).ampEnvelope.isReleasing());
    EXPECT_TRUE(voice(1).ampEnvelope.isReleasing());
}

TEST_F(SynthEngine, AnImmediateStopSilencesAtOnceEvenWithThePedalDown)
{
    ASSERT_TRUE(synth.sustainPedal(true));
    play(60);
    render(10);
    ASSERT_TRUE(synth.stopNote(60, true));
    const auto after = render(2);
    EXPECT_EQ(voice(0).noteNumber, -1);
    EXPECT_EQ(sxtest::peak(after), 0.0);
}

TEST_F(SynthEngine, AFinishedReleaseFreesTheVoiceAtTheNextRenderWithoutSound)
{
    synth.setAmpReleaseDurationSeconds(0.005f);
    play(60);
    render(10);
    release(60);
    // The release takes about 220 frames, or 14 chunks. Rendering one chunk at a time stops right
    // where the envelope turns idle, and the cap of 100 keeps a stuck envelope from looping
    // forever.
    for (int chunk = 0; chunk < 100 && !voice(0).ampEnvelope.isIdle(); ++chunk) {
        render();
    }
    ASSERT_TRUE(voice(0).ampEnvelope.isIdle());
    // The voice still holds its note here: the envelope going idle and the voice being freed are
    // two steps, one render apart.
    ASSERT_EQ(voice(0).noteNumber, 60);
    const auto next = render();
    EXPECT_EQ(voice(0).noteNumber, -1);
    EXPECT_EQ(sxtest::peak(next), 0.0);
}

TEST_F(SynthEngine, ShortRendersStepTheEnvelopesOncePerCall)
{
    SXCoreSynth chunked;
    chunked.init(rate);
    for (SXCoreSynth *engine : {&synth, &chunked}) {
        // After 50 steps of 16 frames, about 18 ms, a one-second attack is still rising. On a
        // plateau the two gains would match even with different step counts.
        engine->setAmpAttackDurationSeconds(1.0f);
        engine->playNote(60, 127, noteFrequency(60));
    }
    std::vector<float> left(16), right(16);
    float *const outputs[2] = {left.data(), right.data()};
    for (int call = 0; call < 50; ++call) {
        synth.render(2, 1, outputs);
        chunked.render(2, 16, outputs);
    }
    // Rules out a match between two gains that are both zero.
    EXPECT_GT(synth.voice(0).pendingGain, 0.0f);
    EXPECT_EQ(synth.voice(0).pendingGain, chunked.voice(0).pendingGain);
}

TEST_F(SynthEngine, EnvelopeTimesReadBackAndReachTheVoices)
{
    EXPECT_EQ(synth.getAmpSustainFraction(), 1.0f);
    EXPECT_TRUE(synth.setAmpSustainFraction(0.5f));
    EXPECT_TRUE(synth.setFilterReleaseDurationSeconds(2.0f));
    EXPECT_EQ(synth.getAmpSustainFraction(), 0.5f);
    EXPECT_EQ(synth.getFilterReleaseDurationSeconds(), 2.0f);
    // Full velocity gives a note volume of 1, so the expected gain is the sustain fraction itself.
    play(60, 127);
    render(100); // past attack and decay, both of no length
    EXPECT_NEAR(voice(0).pendingGain, 0.5f, 1e-6);
}

TEST_F(SynthEngine, AFullQueueAnswersFalseAndLosesNothingAccepted)
{
    std::size_t accepted = 0;
    // Nothing renders inside the loop, so the queue only fills, and the first refusal ends it.
    while (synth.playNote(60, 100, 261.63f)) {
        ++accepted;
    }
    EXPECT_EQ(accepted, SXCoreSynth::queueCapacity);
    // Note-offs share the queue with note-ons, so they are refused too until a render drains it.
    EXPECT_FALSE(synth.stopNote(60, false));
    render();
    EXPECT_TRUE(synth.stopNote(60, false));
}

TEST_F(SynthEngine, NothingRendersOrQueuesIntoAnEngineNotYetInitialised)
{
    SXCoreSynth fresh;
    EXPECT_FALSE(fresh.isInitialised());
    fresh.playNote(60, 100, 261.63f);
    EXPECT_TRUE(fresh.setAmpSustainFraction(0.25f));
    std::array<float, 16> left{}, right{};
    float *const outputs[2] = {left.data(), right.data()};
    fresh.render(2, 16, outputs);
    EXPECT_EQ(sxtest::peak(left), 0.0);
    fresh.init(rate); // the queued note is dropped, the setting kept
    fresh.render(2, 16, outputs);
    EXPECT_EQ(fresh.voice(0).noteNumber, -1);
    EXPECT_EQ(fresh.getAmpSustainFraction(), 0.25f);
}

// A stolen voice belongs to its new note from the steal on.
struct StealFade : SynthEngine {
    // Leaves voice 0 one chunk into its fade, already numbered 100 but not yet sounding that note.
    // EXPECT is used because ASSERT returns from its function, which a constructor does not allow.
    StealFade()
    {
        fillVoices();
        play(100, 64);
        render();
        EXPECT_TRUE(voice(0).isInRestartFade());
    }
};

TEST_F(StealFade, ANoteOffOfTheNewNoteReleasesItWhenTheFadeEnds)
{
    release(100);
    render(fadeChunks + 2);
    // Released when the fade ended, with a release of no length: free again, nothing hangs.
    EXPECT_EQ(voice(0).noteNumber, -1);
    EXPECT_EQ(voiceOf(100), -1);
}

TEST_F(StealFade, ANoteOffOfTheOldNoteNoLongerKillsThePendingNote)
{
    // No voice carries note 0 any more, so this note-off is accepted but must change nothing.
    release(0);
    render(fadeChunks);
    EXPECT_EQ(voice(0).noteNumber, 100);
    EXPECT_FALSE(voice(0).isInRestartFade());
    EXPECT_FALSE(voice(0).ampEnvelope.isReleasing());
    // The phase step counts cycles per frame, so multiplying by the rate gives hertz: about 0.0598
    // for note 100.
    EXPECT_NEAR(voice(0).oscillator3.phaseStep[0] * rate, noteFrequency(100), 0.05);
}

TEST_F(StealFade, ARetriggerKeepsThePendingNoteAtTheNewVolume)
{
    // Struck at 64 first and 127 now, so a volume of 1 can only come from this second strike.
    play(100, 127);
    render(fadeChunks + 1);
    EXPECT_EQ(voiceOf(100), 0);
    EXPECT_FLOAT_EQ(voice(0).noteVolume, 1.0f);
    EXPECT_NEAR(voice(0).oscillator3.phaseStep[0] * rate, noteFrequency(100), 0.05);
}

TEST_F(StealFade, AnImmediateStopFindsTheVoiceByItsNewNote)
{
    ASSERT_TRUE(synth.stopNote(100, true));
    render();
    EXPECT_EQ(voice(0).noteNumber, -1);
}

TEST_F(StealFade, APedalUpReleasesTheNewNote)
{
    // The pedal goes down, and later up, while the steal's fade is still running, so both the hold
    // and the release must apply to note 100.
    ASSERT_TRUE(synth.sustainPedal(true));
    release(100);
    render();
    EXPECT_EQ(voiceOf(100), 0);
    ASSERT_TRUE(synth.sustainPedal(false));
    render(fadeChunks + 2);
    EXPECT_EQ(voiceOf(100), -1);
}

TEST(SynthVoice, NoFilterStagesPassTheOscillatorsThroughUnfiltered)
{
    // The same voice twice, but for the filter, both at a cutoff of the note's own frequency.
    SonorixCore::WaveStack saw, pulse, triangle;
    SonorixCore::FunctionTable table;
    table.init(1024);
    table.sawtooth(0.2f);
    saw.initStack(table.table.data(), 512);
    pulse.initStack(table.table.data(), 512);
    triangle.initStack(table.table.data(), 512);
    SonorixCore::ADSREnvelopeParameters amp, filter;
    // The envelopes step once per 16-frame chunk, so their rate is 44100 / 16 = 2756.25 steps a
    // second.
    amp.updateSampleRate(float(rate / 16));
    filter.updateSampleRate(float(rate / 16));
    SonorixCore::EnvelopeParameters segments;
    // Returns the eighth partial's level relative to the fundamental's, so the overall loudness of
    // the two renders drops out of the comparison.
    const auto measure = [&](int stages) {
        SonorixCore::SynthVoiceParameters parameters;
        parameters.filterStages = stages;
        // The ensembles start at random phases: the same ones for both renders.
        SonorixCore::ensembleRandom().seed(7);
        SynthVoice voice;
        voice.bind(amp, filter);
        voice.init(rate, &saw, &pulse, &triangle, &parameters, &segments);
        voice.start(1, 60, 441.0f, 1.0f);
        std::vector<float> left(16 * 552, 0.0f), right(left.size(), 0.0f);
        for (std::size_t i = 0; i < left.size(); i += 16) {
            voice.prepToGetSamples(1.0f, 1.0f, 0.0f, 0.0f, 1.0f);
            voice.getSamples(16, left.data() + i, right.data() + i);
        }
        // Skips the first 0.1 s, where the note is still settling, and measures the next 0.1 s:
        // frames 4410 to 8819 of the 8832 rendered.
        const std::span<const float> tail(left.data() + 4410, 4410);
        return sxtest::magnitudeAt(tail, 441.0 * 8, rate) / sxtest::magnitudeAt(tail, 441.0, rate);
    };
    // The saw's eighth partial stands at about 1/8 of the first unfiltered; two sections
    // at the fundamental take it down by far more than 20 dB.
    EXPECT_GT(measure(0), 0.05);
    // From 0.125 down to 0.005 is a drop of about 28 dB.
    EXPECT_LT(measure(2), 0.005);
}

} // namespace
