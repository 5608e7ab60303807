#include "Sonorix/Engines/LowPassFilter2.hpp"
#include "Sonorix/Engines/SXCoreSampler.hpp"
#include "Sonorix/Engines/SampleBuffer.hpp"

#include "support/TestSupport.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <vector>

using SonorixCore::SXCoreSampler;

namespace {

constexpr double rate = 48000;
constexpr float toneHz = 375; // 128 frames per cycle, so the loop below is seamless

double noteHz(int note, double a4 = 440)
{
    return a4 * std::pow(2.0, (note - 69) / 12.0);
}

/// A looping sine recorded as note 69 (stated as toneHz whatever it really holds).
struct Tone {
    float recordedHz = toneHz;
    int minimumVelocity = -1, maximumVelocity = -1;
    int frames = 48000;
    float loopStart = 127, loopEnd = 47999; // 374 whole cycles
};

void loadTone(SXCoreSampler &engine, const Tone &tone = {})
{
    std::vector<float> data(static_cast<size_t>(tone.frames));
    for (int i = 0; i < tone.frames; ++i) {
        data[size_t(i)] = float(std::sin(2 * std::numbers::pi * tone.recordedHz * i / rate));
    }
    SXSampleDescriptor d;
    d.noteNumber = 69;
    d.noteFrequency = toneHz;
    d.minimumNoteNumber = 0;
    d.maximumNoteNumber = 127;
    d.minimumVelocity = tone.minimumVelocity;
    d.maximumVelocity = tone.maximumVelocity;
    d.isLooping = true;
    d.loopStartPoint = tone.loopStart;
    d.loopEndPoint = tone.loopEnd;
    SXSampleDataDescriptor dd{d, float(rate), false, 1, tone.frames, data.data()};
    engine.loadSampleData(dd);
}

/// A started engine with the tone mapped to every note.
std::unique_ptr<SXCoreSampler> makeSampler()
{
    auto engine = std::make_unique<SXCoreSampler>();
    engine->init(rate);
    loadTone(*engine);
    engine->buildSimpleKeyMap();
    return engine;
}

struct Rendered {
    std::vector<float> left, right;
    std::span<const float> between(double from, double to) const
    {
        const size_t a = size_t(from * rate), b = std::min(left.size(), size_t(to * rate));
        return std::span<const float>(left).subspan(a, b - a);
    }
};

/// Renders in host-sized blocks; the engine works in 16-frame chunks inside.
Rendered render(SXCoreSampler &engine, double seconds, unsigned block = 256)
{
    Rendered r;
    const size_t frames = size_t(seconds * rate);
    r.left.assign(frames, 0.0f);
    r.right.assign(frames, 0.0f);
    for (size_t done = 0; done < frames; done += block) {
        const unsigned n = unsigned(std::min<size_t>(block, frames - done));
        float *outputs[2] = {r.left.data() + done, r.right.data() + done};
        engine.render(2, n, outputs);
    }
    return r;
}

double pitchOf(std::span<const float> s)
{
    return sxtest::zeroCrossingFrequency(s, rate);
}

/// Amplitude of a sine from its RMS.
double amplitudeOf(std::span<const float> s)
{
    return sxtest::rms(s) * std::numbers::sqrt2;
}

} // namespace

TEST(SXCoreSampler, PlaysTheNotesPitch)
{
    const struct {
        unsigned note;
        double adjustment;
        unsigned keyATuning;
        double hertz;
    } cases[] = {
        {69, 0, 440, 440},  {81, 0, 440, 880},
        {57, 0, 440, 220},  {60, 0, 440, 261.62556},
        {69, 12, 440, 880}, {69, -0.5, 440, noteHz(69) * std::pow(2.0, -0.5 / 12)},
        {69, 0, 432, 432},  {60, 0, 432, 261.62556 * 432 / 440},
    };
    for (const auto &c : cases) {
        auto engine = makeSampler();
        engine->keyATuning = c.keyATuning;
        engine->playNote(c.note, 127, c.adjustment);
        const Rendered r = render(*engine, 0.2);
        EXPECT_NEAR(pitchOf(r.between(0.02, 0.2)) / c.hertz, 1.0, 1e-4) << c.note << " " << c.adjustment;
        EXPECT_NEAR(amplitudeOf(r.between(0.02, 0.2)), 1.0, 0.01);
        EXPECT_EQ(r.left, r.right) << "a mono sample sounds in both channels";
        EXPECT_TRUE(sxtest::allFiniteAndNormal(r.left));
    }
}

TEST(SXCoreSampler, TheVelocityOrOSCWidthChoosesTheSample)
{
    const struct {
        bool isOSC;
        unsigned velocity;
        double hertz, amplitude;
    } cases[] = {
        {false, 10, 440, 10 / 127.0},
        {false, 100, 880, 100 / 127.0},
        {true, 10, 880, 10 / 127.0}, // width 64 chooses, the velocity still sets the volume
    };
    for (const auto &c : cases) {
        SXCoreSampler engine;
        engine.init(rate);
        loadTone(engine, {toneHz, 0, 63});
        loadTone(engine, {2 * toneHz, 64, 127}); // sounds an octave above its stated pitch
        engine.buildSimpleKeyMap();
        engine.isOSC = c.isOSC;
        engine.oscWidth = 64;
        engine.playNote(69, c.velocity);
        const Rendered r = render(engine, 0.1);
        EXPECT_NEAR(pitchOf(r.between(0.02, 0.1)) / c.hertz, 1.0, 1e-4) << c.isOSC << " " << c.velocity;
        EXPECT_NEAR(amplitudeOf(r.between(0.02, 0.1)), c.amplitude, 0.01);
    }
}

TEST(SXCoreSampler, SixtyFifthNoteIsDroppedUntilAVoiceIsFree)
{
    auto engine = makeSampler();
    for (unsigned note = 20; note < 84; ++note) {
        engine->playNote(note, 127);
    }
    render(*engine, 0.02);
    // Far above the 64 held notes (at most 988 Hz), so its measure is not blurred by them.
    const unsigned extra = 120;
    engine->playNote(extra, 127);
    Rendered r = render(*engine, 0.1);
    EXPECT_LT(sxtest::magnitudeAt(r.left, noteHz(extra), rate), 0.01);
    EXPECT_GT(sxtest::rms(r.left), 1.0) << "the held notes sound on";

    engine->stopNote(20, false); // no release time: the voice is free after one chunk
    render(*engine, 0.01);
    engine->playNote(extra, 127);
    r = render(*engine, 0.1);
    EXPECT_NEAR(sxtest::magnitudeAt(r.left, noteHz(extra), rate), 1.0, 0.02);
}

TEST(SXCoreSampler, RetriggerFadesTheOldNoteOverTenMilliseconds)
{
    auto engine = makeSampler();
    engine->playNote(69, 127);
    render(*engine, 0.05);
    engine->playNote(69, 100); // same note: the same voice restarts
    const Rendered r = render(*engine, 0.03);
    const auto window = [&](double centreMs) {
        const double centre = centreMs / 1000;
        const double half = 0.5 / noteHz(69);
        return amplitudeOf(r.between(centre - half, centre + half));
    };
    // A straight fade from 1 to 0 over 480 frames, then the new note at 100/127.
    EXPECT_NEAR(window(2.5), 0.75, 0.03);
    EXPECT_NEAR(window(5.0), 0.5, 0.03);
    EXPECT_NEAR(window(7.5), 0.25, 0.03);
    EXPECT_LT(sxtest::peak(r.between(0.0088, 0.0096)), 0.1);
    EXPECT_NEAR(window(15.0), 100 / 127.0, 0.02);
    EXPECT_NEAR(pitchOf(r.between(0.011, 0.03)), 440, 0.1);
}

TEST(SXCoreSampler, ReleaseDecaysToSilence)
{
    auto engine = makeSampler();
    engine->setADSRReleaseDurationSeconds(0.1f);
    EXPECT_FLOAT_EQ(engine->getADSRReleaseDurationSeconds(), 0.1f);
    engine->playNote(69, 127);
    render(*engine, 0.05);
    engine->stopNote(69, false);
    const Rendered r = render(*engine, 0.2);
    // Analog release: halfway through, sqrt(o (1 + o)) − o with the overshoot o = e^−4.95 (−22.2 dB).
    const double o = std::exp(-4.95);
    const double period = 1 / noteHz(69);
    EXPECT_NEAR(sxtest::decibels(amplitudeOf(r.between(0.05 - period / 2, 0.05 + period / 2))),
                sxtest::decibels(std::sqrt(o * (1 + o)) - o), 1.5);
    double previous = 2;
    for (double t = 0; t < 0.095; t += 0.005) {
        const double level = amplitudeOf(r.between(t, t + 10 * period));
        EXPECT_LT(level, previous * 1.01) << t;
        previous = level;
    }
    EXPECT_EQ(sxtest::peak(r.between(0.102, 0.2)), 0.0) << "the voice stops when its release ends";
}

TEST(SXCoreSampler, SustainPedalHoldsReleasedNotesUntilItLifts)
{
    auto engine = makeSampler();
    engine->setADSRReleaseDurationSeconds(0.01f);
    engine->playNote(60, 127);
    engine->playNote(64, 127);
    engine->sustainPedal(true);
    engine->stopNote(60, false);
    // Two unit sines: an RMS of about 1 (their beat blurs it a little), against 1/√2 for one.
    Rendered r = render(*engine, 0.1);
    EXPECT_NEAR(amplitudeOf(r.between(0.05, 0.1)), std::numbers::sqrt2, 0.1) << "the pedal holds 60";

    engine->sustainPedal(false); // 60 is released, 64 is still held by its key
    r = render(*engine, 0.1);
    EXPECT_NEAR(amplitudeOf(r.between(0.05, 0.1)), 1.0, 0.01);
    EXPECT_NEAR(pitchOf(r.between(0.05, 0.1)), noteHz(64), 0.1);

    engine->stopNote(64, false);
    r = render(*engine, 0.1);
    EXPECT_EQ(sxtest::peak(r.between(0.05, 0.1)), 0.0);
}

TEST(SXCoreSampler, LegatoGlidesWithoutRetrigger)
{
    auto engine = makeSampler();
    engine->isMonophonic = true;
    engine->isLegato = true;
    engine->glideRate = 0.5f; // seconds per octave
    engine->playNote(69, 127);
    render(*engine, 0.1);
    engine->playNote(81, 127);
    Rendered r = render(*engine, 0.7);
    const auto pitchAt = [&](double t) { return pitchOf(r.between(t - 0.005, t + 0.005)); };
    // From 440 Hz up one octave in 0.5 s, evenly in semitones.
    for (double t : {0.05, 0.25, 0.45}) {
        EXPECT_NEAR(pitchAt(t) / (440 * std::pow(2.0, t / 0.5)), 1.0, 0.01) << t;
    }
    EXPECT_NEAR(pitchOf(r.between(0.55, 0.7)), 880, 0.2);
    for (double t = 0; t < 0.69; t += 0.01) {
        EXPECT_GT(amplitudeOf(r.between(t, t + 0.01)), 0.95) << "no retrigger at " << t;
    }

    engine->stopNote(81, false); // back to the held key, gliding down
    r = render(*engine, 0.7);
    EXPECT_NEAR(pitchAt(0.25) / (880 * std::pow(2.0, -0.25 / 0.5)), 1.0, 0.01);
    EXPECT_NEAR(pitchOf(r.between(0.55, 0.7)), 440, 0.1);
}

TEST(SXCoreSampler, MonophonicHandOverUsesTheCurrentTuning)
{
    auto engine = makeSampler();
    engine->isMonophonic = true;
    engine->keyATuning = 432;
    engine->playNote(69, 127);
    render(*engine, 0.05);
    engine->playNote(72, 127);
    Rendered r = render(*engine, 0.05);
    EXPECT_NEAR(pitchOf(r.between(0.015, 0.05)), noteHz(72, 432), 0.1);
    engine->stopNote(72, false); // 69 is still held: the voice restarts on it at velocity 100
    r = render(*engine, 0.1);
    EXPECT_NEAR(pitchOf(r.between(0.015, 0.1)), 432, 0.05);
    EXPECT_NEAR(amplitudeOf(r.between(0.015, 0.1)), 100 / 127.0, 0.01);
}

TEST(SXCoreSampler, StopAllSilencesUntilVoicesRestart)
{
    auto engine = makeSampler();
    engine->playNote(69, 127);
    render(*engine, 0.01);
    engine->stopAllVoices();
    engine->playNote(72, 127);
    EXPECT_EQ(sxtest::peak(render(*engine, 0.05).left), 0.0);
    engine->restartVoices();
    engine->playNote(72, 127);
    EXPECT_NEAR(pitchOf(render(*engine, 0.05).between(0.01, 0.05)), noteHz(72), 0.1);
}

TEST(SXCoreSampler, UnloadingWhilePlayingStopsTheVoicesBeforeTheDataGoes)
{
    auto engine = makeSampler();
    engine->playNote(69, 127);
    render(*engine, 0.02);
    engine->unloadAllSamples();
    engine->playNote(72, 127);
    EXPECT_EQ(sxtest::peak(render(*engine, 0.02).left), 0.0);
    loadTone(*engine); // frees the old data now that no voice reads it
    engine->buildSimpleKeyMap();
    engine->playNote(72, 127);
    EXPECT_NEAR(pitchOf(render(*engine, 0.05).between(0.01, 0.05)), noteHz(72), 0.1);
}

TEST(SXCoreSampler, IgnoresNotesItCannotPlay)
{
    SXCoreSampler engine;
    engine.init(rate);
    engine.playNote(69, 127); // no key map yet
    render(engine, 0.01);
    loadTone(engine);
    std::vector<float> none;
    SXSampleDescriptor d;
    d.noteNumber = 80;
    d.noteFrequency = 440;
    SXSampleDataDescriptor empty{d, float(rate), false, 1, 0, none.data()};
    engine.loadSampleData(empty); // a sample without frames ends at once
    engine.buildSimpleKeyMap();
    engine.playNote(200, 127); // beyond the notes
    engine.stopNote(255, false);
    engine.playNote(80, 127);
    EXPECT_EQ(sxtest::peak(render(engine, 0.05).left), 0.0);
}

TEST(SXCoreSampler, FilteredVoicesStayFiniteAndDarker)
{
    for (bool juno : {false, true}) {
        auto engine = makeSampler();
        engine->isFilterEnabled = true;
        engine->isJunoFilter = juno;
        engine->cutoffMultiple = 0.0f;
        engine->cutoffEnvelopeStrength = 0.0f;
        engine->linearResonance = 1.0f;
        engine->keyTracking = 0.0f; // cutoff 261.626 Hz whatever the note
        engine->playNote(93, 127);  // 1760 Hz, close to three octaves above the cutoff
        const Rendered r = render(*engine, 0.2);
        EXPECT_TRUE(sxtest::allFiniteAndNormal(r.left));
        EXPECT_LT(sxtest::decibels(amplitudeOf(r.between(0.1, 0.2))), juno ? -50.0 : -30.0) << juno;
    }
}

namespace {

/// Steady gain of one low-pass section at a frequency, for a sine sent through it.
double lowPassGainAt(double cutoff, double resonance, double frequency)
{
    SonorixCore::LowPassFilter2 filter;
    filter.init(rate);
    filter.setParameters(cutoff, resonance);
    std::vector<float> out(static_cast<size_t>(rate));
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = filter.process(float(std::sin(2 * std::numbers::pi * frequency * double(i) / rate)));
    }
    return sxtest::magnitudeAt(std::span<const float>(out).subspan(out.size() / 2), frequency, rate);
}

/// Cutoff of the vintage filter without its envelope: the user's cutoff, raised for notes above C3.
double vintageCutoff(double userCutoff, double keyTracking, double pitch)
{
    double cutoff = userCutoff;
    if (pitch > 130.81) {
        const double ratio = pitch / 130.81;
        const double exponent = std::max(1.0 / (12.0 - std::log2(ratio)), 1.0 / 24.0);
        cutoff += (std::pow(ratio, exponent) - 1.0) * keyTracking * (22050.0 - userCutoff) / 3.33;
    }
    return std::min(cutoff, 22050.0);
}

} // namespace

// The voice filter's cutoff, heard: a tone at the cutoff the voice should choose comes through
// at the gain a section tuned there gives it, and a cutoff 10 % off would be heard.
TEST(SXCoreSampler, FilterCutoffFollowsTheNoteAndKeyTracking)
{
    constexpr double resonance = 1.0;
    const struct Case {
        const char *name;
        bool vintage;
        unsigned note;
        float keyTracking;
        uint32_t userCutoff;
        double cutoff;
    } cases[] = {
        {"standard, tracking the note", false, 69, 1.0f, 22050, 2200.0},
        {"standard, fixed at middle C", false, 69, 0.0f, 22050, 1308.13},
        {"standard, half tracking", false, 81, 0.5f, 22050, 5 * (261.626 + 0.5 * (880 - 261.626))},
        {"vintage, a note above C3", true, 69, 1.0f, 1000, vintageCutoff(1000, 1, 440)},
        {"vintage, high note, strong tracking", true, 93, 2.0f, 3000, vintageCutoff(3000, 2, 1760)},
        {"vintage, without tracking", true, 69, 0.0f, 1000, 1000.0},
        {"vintage, a note below C3", true, 45, 1.0f, 1000, 1000.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The sample is recorded so that the note sounds exactly at the expected cutoff.
        const double played = noteHz(int(c.note));
        Tone tone;
        tone.recordedHz = float(c.cutoff * toneHz / played);
        const double expected = lowPassGainAt(c.cutoff, resonance, c.cutoff);
        for (double off : {0.9, 1.1}) {
            ASSERT_GT(
                std::abs(sxtest::decibels(lowPassGainAt(c.cutoff * off, resonance, c.cutoff) / expected)),
                0.5)
                << "a cutoff 10 % off is audible";
        }
        const auto play = [&](bool filtered) {
            auto engine = std::make_unique<SXCoreSampler>();
            engine->init(rate);
            loadTone(*engine, tone);
            engine->buildSimpleKeyMap();
            engine->isFilterEnabled = filtered;
            engine->isVintageFilterADSR = c.vintage;
            engine->cutoffMultiple = 4.0f;
            engine->keyTracking = c.keyTracking;
            engine->userCutoff = c.userCutoff;
            engine->cutoffEnvelopeStrength = 0.0f;
            engine->linearResonance = float(resonance);
            engine->playNote(c.note, 127);
            return render(*engine, 0.3);
        };
        const double dry = amplitudeOf(play(false).between(0.1, 0.3));
        const double wet = amplitudeOf(play(true).between(0.1, 0.3));
        EXPECT_NEAR(sxtest::decibels(wet / dry), sxtest::decibels(expected), 0.2);
    }
}

TEST(SXCoreSampler, AFreshNoteGlidesFromTheVoicesLastPitch)
{
    auto engine = makeSampler();
    engine->glideRate = 1.0f; // seconds per octave
    engine->playNote(69, 127);
    Rendered r = render(*engine, 0.1);
    EXPECT_NEAR(pitchOf(r.between(0.0, 0.02)), 440, 0.1) << "a voice that never played does not glide";
    engine->stopNote(69, false); // no release time: voice 0 is free again
    render(*engine, 0.01);
    engine->playNote(81, 127); // takes voice 0, which last played 440 Hz
    r = render(*engine, 1.2);
    EXPECT_NEAR(pitchOf(r.between(0.0, 0.01)) / 440, 1.0, 0.01);
    EXPECT_NEAR(pitchOf(r.between(0.495, 0.505)) / (440 * std::numbers::sqrt2), 1.0, 0.01);
    EXPECT_NEAR(pitchOf(r.between(0.9, 0.99)) / (440 * std::pow(2.0, 0.945)), 1.0, 0.01);
    EXPECT_NEAR(pitchOf(r.between(1.05, 1.2)), 880, 0.2);
}

TEST(SXCoreSampler, VibratoAndPitchEnvelopeMoveThePitch)
{
    const struct {
        const char *name;
        bool global;
    } cases[] = {{"engine vibrato", true}, {"voice vibrato", false}};
    for (const auto &c : cases) {
        auto engine = makeSampler();
        (c.global ? engine->vibratoDepth : engine->voiceVibratoDepth) = 1.0f; // semitones
        (c.global ? engine->vibratoFrequency : engine->voiceVibratoFrequency) = 5.0f;
        engine->playNote(69, 127);
        const Rendered r = render(*engine, 0.4);
        double lowest = 1e9, highest = 0;
        for (double t = 0; t + 0.005 < 0.4; t += 0.0025) {
            const double p = pitchOf(r.between(t, t + 0.005));
            lowest = std::min(lowest, p);
            highest = std::max(highest, p);
        }
        EXPECT_NEAR(highest / (440 * std::pow(2.0, 1 / 12.0)), 1.0, 0.01) << c.name;
        EXPECT_NEAR(lowest / (440 * std::pow(2.0, -1 / 12.0)), 1.0, 0.01) << c.name;
    }

    auto engine = makeSampler();
    engine->pitchADSRSemitones = 12.0f;
    engine->setPitchDecayDurationSeconds(0.1f);
    engine->setPitchSustainFraction(0.5f);
    engine->playNote(69, 127);
    const Rendered r = render(*engine, 0.3);
    EXPECT_GT(pitchOf(r.between(0.0, 0.01)), 750) << "starts near an octave up";
    EXPECT_NEAR(pitchOf(r.between(0.15, 0.3)), 440 * std::numbers::sqrt2, 0.1)
        << "sustains half an octave up";
}

// With the restart flag, a note's own vibrato begins at the same phase each time: the same
// note played twice sounds the same twice; without it the vibrato runs on between them. The
// flag is changed after the engine has rendered, as a player turns it on while playing.
TEST(SXCoreSampler, RestartingTheVoiceVibratoMakesARepeatedNoteSoundTheSame)
{
    for (const bool restart : {true, false}) {
        auto engine = makeSampler();
        engine->voiceVibratoDepth = 1.0f;
        engine->voiceVibratoFrequency = 3.0f;
        engine->playNote(69, 127);
        render(*engine, 0.05);
        engine->stopNote(69, true);
        render(*engine, 0.01);
        engine->restartVoiceLFO = restart;
        render(*engine, 0.01); // the voices take the flag up with the next chunk
        std::vector<float> takes[2];
        for (auto &take : takes) {
            engine->playNote(69, 127);
            take = render(*engine, 0.1).left;
            engine->stopNote(69, true);
            render(*engine, 0.037);
        }
        ASSERT_GT(sxtest::rms(takes[0]), 0.1);
        EXPECT_EQ(takes[0] == takes[1], restart) << (restart ? "restarting" : "running on");
    }
}

TEST(SXCoreSampler, ReleasedLoopsPlayOnToTheEndUnlessLoopingThroughRelease)
{
    for (bool loopThruRelease : {false, true}) {
        SXCoreSampler engine;
        engine.init(rate);
        // 0.1 s of tone, looping over its second half (18 whole cycles).
        loadTone(engine, {toneHz, -1, -1, 4800, 2431, 4735});
        engine.buildSimpleKeyMap();
        engine.loopThruRelease = loopThruRelease;
        engine.setADSRReleaseDurationSeconds(2.0f);
        engine.playNote(69, 127);
        render(engine, 0.3); // loops many times while held
        engine.stopNote(69, false);
        const Rendered r = render(engine, 0.2);
        if (loopThruRelease) {
            EXPECT_GT(amplitudeOf(r.between(0.15, 0.2)), 0.3);
        } else {
            // At most one pass through the rest of the sample (< 0.1 s at 440/375 speed), then stopped.
            EXPECT_EQ(sxtest::peak(r.between(0.1, 0.2)), 0.0);
        }
    }
}

// A 16-bit sample is held as its integers; it must play as the floats they stand for, to the
// bit: mono and stereo, looping and running out, filtered or not, at pitches between keys.
TEST(SXCoreSampler, SixteenBitSamplesPlayAsTheFloatsTheyStandFor)
{
    constexpr int frames = 4800;
    for (const int channels : {1, 2}) {
        for (const bool looping : {true, false}) {
            for (const bool filtered : {false, true}) {
                SCOPED_TRACE(std::to_string(channels) + " channels" + (looping ? ", looping" : "") +
                             (filtered ? ", filtered" : ""));
                std::vector<std::int16_t> values(size_t(channels) * frames);
                for (size_t i = 0; i < values.size(); ++i) {
                    const double cycle = std::sin(2 * std::numbers::pi * toneHz * double(i % frames) / rate);
                    values[i] = std::int16_t(std::lround((i < frames ? 30000.0 : -21000.0) * cycle));
                }
                values[7] = -32768; // the most negative value too
                SXSampleDescriptor d;
                d.noteNumber = 69;
                d.noteFrequency = toneHz;
                d.minimumNoteNumber = 0;
                d.maximumNoteNumber = 127;
                d.isLooping = looping;
                d.loopStartPoint = 2431;
                d.loopEndPoint = 4735;
                const auto take = [&](bool sixteenBit) {
                    SXCoreSampler engine;
                    engine.init(rate);
                    SXSampleDataDescriptor dd{d, float(rate), false, channels, frames, nullptr};
                    if (sixteenBit) {
                        engine.loadSampleValues16(dd, [&](std::int16_t *planar) {
                            std::copy(values.begin(), values.end(), planar);
                            return frames;
                        });
                    } else {
                        std::vector<float> floats(values.size());
                        for (size_t i = 0; i < values.size(); ++i) {
                            floats[i] = float(values[i]) / 32768.0f;
                        }
                        dd.data = floats.data();
                        engine.loadSampleData(dd);
                    }
                    engine.buildSimpleKeyMap();
                    engine.isFilterEnabled = filtered;
                    for (const unsigned note : {57u, 69u, 70u, 83u}) {
                        engine.playNote(note, 100);
                    }
                    return render(engine, 0.15);
                };
                const Rendered whole = take(false), held = take(true);
                ASSERT_GT(sxtest::peak(whole.left), 0.1);
                EXPECT_EQ(held.left, whole.left);
                EXPECT_EQ(held.right, whole.right);
            }
        }
    }
}

// A looping sample recorded as note 69 that sounds for its first 1000 frames and holds
// `endValue` in its other 3800, mapped to every note.
constexpr int fadingFrames = 4800, soundingFrames = 1000;
SonorixCore::SampleBuffer &loadSoundingThenSilent(SXCoreSampler &engine, float endValue)
{
    std::vector<float> data(fadingFrames, endValue);
    for (int i = 0; i < soundingFrames; ++i) {
        data[size_t(i)] = float(std::sin(2 * std::numbers::pi * toneHz * i / rate));
    }
    SXSampleDescriptor d;
    d.noteNumber = 69;
    d.noteFrequency = toneHz;
    d.minimumNoteNumber = 0;
    d.maximumNoteNumber = 127;
    d.isLooping = true;
    d.loopStartPoint = 0;
    d.loopEndPoint = fadingFrames - 1;
    SXSampleDataDescriptor dd{d, float(rate), false, 1, fadingFrames, data.data()};
    engine.loadSampleData(dd);
    engine.buildSimpleKeyMap();
    return const_cast<SonorixCore::SampleBuffer &>(*engine.lookupSample(69, 100));
}

/// Two notes held for `held` seconds, then released for 0.3 s with the loop played through the
/// release: the left channel, then the right.
std::vector<float> heldAndReleased(SXCoreSampler &engine, int first, int second, double held)
{
    engine.setADSRReleaseDurationSeconds(0.3f);
    engine.loopThruRelease = true;
    engine.playNote(first, 100);
    engine.playNote(second, 90);
    Rendered out = render(engine, held);
    engine.stopNote(first, false);
    engine.stopNote(second, false);
    const Rendered tail = render(engine, 0.3);
    out.left.insert(out.left.end(), tail.left.begin(), tail.left.end());
    out.left.insert(out.left.end(), out.right.begin(), out.right.end());
    out.left.insert(out.left.end(), tail.right.begin(), tail.right.end());
    return out.left;
}

// A voice reading a sample's silent end adds nothing and skips the work, yet moves on as if it
// had read it: a sample that sounds for its first 1000 frames and is zero after, looped, at a
// pitch between keys, held and then released (the level ramping down across the silence),
// sounds as the same sample whose end holds a value too small to hear.
TEST(SXCoreSampler, ASamplesSilentEndIsSkippedWithoutLosingItsPlace)
{
    const auto take = [&](float endValue, bool filtered) {
        SXCoreSampler engine;
        engine.init(rate);
        loadSoundingThenSilent(engine, endValue);
        engine.isFilterEnabled = filtered;
        return heldAndReleased(engine, 69, 70, 0.3);
    };
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered" : "unfiltered");
        const auto silent = take(0.0f, filtered), faint = take(1e-20f, filtered);
        ASSERT_EQ(silent.size(), faint.size());
        ASSERT_GT(sxtest::peak(silent), 0.1);
        double worst = 0;
        for (size_t i = 0; i < silent.size(); ++i) {
            worst = std::max(worst, std::abs(double(silent[i]) - double(faint[i])));
        }
        EXPECT_LT(worst, 1e-15);
        // The sound comes back each loop, during the release too.
        EXPECT_GT(sxtest::peak(std::span<const float>(silent).subspan(size_t(0.32 * rate), size_t(0.1 * rate))),
                  0.01);
    }
}

// Skipping moves the position by the same additions the reading makes: against the same
// sample with its silent end unknown, so that every frame is read, the output is the same to
// the bit. The pitch is bent off the keys, so that the step holds a double's bits and a product
// of it differs from its sum.
TEST(SXCoreSampler, ASkippedSilentEndLeavesThePositionWhereReadingItWould)
{
    const auto take = [&](bool skipping) {
        SXCoreSampler engine;
        engine.init(rate);
        SonorixCore::SampleBuffer &sample = loadSoundingThenSilent(engine, 0.0f);
        EXPECT_EQ(sample.silentFrom, soundingFrames);
        if (!skipping) {
            sample.silentFrom = fadingFrames;
        }
        engine.isFilterEnabled = false; // a filtered voice reads on: its filter rings
        engine.pitchOffset = 0.3f;
        return heldAndReleased(engine, 70, 71, 0.6);
    };
    const auto skipped = take(true), read = take(false);
    ASSERT_EQ(skipped.size(), read.size());
    ASSERT_GT(sxtest::peak(skipped), 0.1);
    std::size_t differing = 0;
    for (size_t i = 0; i < skipped.size(); ++i) {
        differing += skipped[i] != read[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "of " << skipped.size();
}

// A sample is silent from the frame after the last value any of its channels sounds: stereo
// samples whose channels fall silent at different frames, either way round, held as floats
// and as 16-bit values.
TEST(SXCoreSampler, ASampleIsSilentOnlyWhereEveryChannelIs)
{
    constexpr int frames = 1000;
    const struct {
        int leftEnds, rightEnds;
    } cases[] = {{100, 300}, {300, 100}, {0, 700}, {999, 0}};
    for (const auto &c : cases) {
        for (const bool sixteen : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.leftEnds << " and " << c.rightEnds << (sixteen ? ", 16-bit" : ""));
            SXCoreSampler engine;
            engine.init(rate);
            SXSampleDescriptor d;
            d.noteNumber = 69;
            d.noteFrequency = toneHz;
            d.minimumNoteNumber = 0;
            d.maximumNoteNumber = 127;
            SXSampleDataDescriptor dd{d, float(rate), false, 2, frames, nullptr};
            const auto fill = [&](auto *planar) {
                for (int i = 0; i < frames; ++i) {
                    planar[i] = i < c.leftEnds ? 1 : 0;
                    planar[frames + i] = i < c.rightEnds ? -1 : 0;
                }
                return frames;
            };
            if (sixteen) {
                engine.loadSampleValues16(dd, fill);
            } else {
                engine.loadSampleValues(dd, fill);
            }
            engine.buildSimpleKeyMap();
            const SonorixCore::SampleBuffer *sample = engine.lookupSample(69, 100);
            ASSERT_NE(sample, nullptr);
            EXPECT_EQ(sample->silentFrom, std::max(c.leftEnds, c.rightEnds));
        }
    }
}

TEST(SXCoreSampler, RenderThreadCommandsActAtOnce)
{
    auto engine = makeSampler();
    engine->perform(SonorixCore::SamplerCommand::play(69, 127));
    float left[16] = {}, right[16] = {};
    float *outputs[2] = {left, right};
    engine->perform(SonorixCore::SamplerCommand::stopAll());
    engine->render(2, 16, outputs);
    EXPECT_EQ(sxtest::peak(left), 0.0);
    engine->perform(SonorixCore::SamplerCommand::restart());
    engine->perform(SonorixCore::SamplerCommand::play(69, 127));
    engine->perform(SonorixCore::SamplerCommand::pedal(true));
    engine->perform(SonorixCore::SamplerCommand::stop(69, false));
    EXPECT_NEAR(pitchOf(render(*engine, 0.1).between(0.01, 0.1)), 440, 0.1) << "held by the pedal";
}
