/*
 * Plays a chord through the whole piano chain on an offline engine and judges the sound by level,
 * pitch and fade instead of comparing it frame by frame. The samples are synthesised into a
 * scratch bundle, except in one test that uses the bundle written by the build. A sound test
 * builds a piano, sets its nodes, makes its last node the output and only then renders a held and
 * a released part. Other tests read starting values and wiring without rendering, and the last one
 * checks the balance mixer by itself.
 */
#include "TessalyPiano/Audio/TessalyPianoInstrument.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXDecimator.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXCompressor.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXPeakLimiter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXDCBlock.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneFilter.hpp"
#include "Sonorix/Nodes/Effects/SXBitCrusher.hpp"
#include "Sonorix/Nodes/Effects/SXCostelloReverb.hpp"
#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessor.hpp"
#include "Sonorix/Nodes/Effects/SXTremolo.hpp"
#include "Sonorix/Nodes/Mixing/SXBooster.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"
#include "Sonorix/Nodes/Mixing/SXPanner.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/AudioUnit/BaseParameter.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"
#include "tests/TessalyPiano/Audio/AudioTestSupport.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <span>

namespace {

constexpr double rate = 44100;
// With the synthesised maps, 60 and 67 play samples at their own root, while 64 falls to the G4
// sample and is shifted down three semitones. The chord thus covers both samples and a transposed
// one.
constexpr int chord[] = {60, 64, 67};

// Equal temperament from A at 440 Hz: 60 gives 261.63, 64 gives 329.63 and 67 gives 392.00.
double noteHz(int note)
{
    return 440 * std::pow(2.0, (note - 69) / 12.0);
}

// A struck tone: three partials under an exponential decay, at the root's pitch.
std::vector<std::vector<float>> struckTone(int root, double seconds, float amplitude)
{
    const auto frames = std::size_t(seconds * rate);
    std::vector<float> samples(frames);
    const double f = noteHz(root);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double partials = std::sin(2 * M_PI * f * t) + 0.4 * std::sin(2 * M_PI * 2 * f * t) +
                                0.2 * std::sin(2 * M_PI * 3 * f * t);
        // 1.6 is the sum of the partials' weights, 1 + 0.4 + 0.2, so no frame exceeds the
        // amplitude. With a time constant of 1.5 s the tone still has exp(-0.4), about two thirds
        // of its level, after the 0.6 s a chord is held.
        samples[i] = float(amplitude * std::exp(-t / 1.5) * partials / 1.6);
    }
    return {samples, samples};
}

// The asset bundle's layout, with small synthesised samples.
void writeAssetBundle(const std::filesystem::path &root)
{
    const auto instruments = root / "Sounds/Sampler Instruments";
    // The amplitudes are low because notes and layers add up: three notes at 0.08 and three at
    // 0.02 make at most 0.3 before any gain in the samplers and the chain, against the full scale
    // the tests allow.
    pianotest::writeWav(instruments / "s700 piano C4.wav", struckTone(60, 2, 0.08f));
    pianotest::writeWav(instruments / "s700 piano G4.wav", struckTone(67, 2, 0.08f));
    // The velocities set on the <group> line carry over to both regions. The keys split between 63
    // and 64.
    pianotest::writeText(instruments / "s700.sfz",
                         "// two keys of the struck layer\n"
                         "<group> lovel=0 hivel=127\n"
                         "<region> pitch_keycenter=60 lokey=0 hikey=63 sample=s700 piano C4.wav\n"
                         "<region> pitch_keycenter=67 lokey=64 hikey=127 sample=s700 piano G4.wav\n");
    pianotest::writeWav(instruments / "cs80 pad C4.wav", struckTone(60, 2, 0.02f));
    // key=60 alone would confine the region to that one key. lokey and hikey behind it open it to
    // the whole keyboard, and the root stays at 60.
    pianotest::writeText(instruments / "cs80.sfz",
                         "<region> key=60 lokey=0 hikey=127 sample=cs80 pad C4.wav\n");

    // The fixed seed gives the same noise on every run of a build.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.005f, 0.005f);
    std::vector<float> thump(2205);
    for (std::size_t i = 0; i < thump.size(); ++i) {
        // Fades in a straight line from full level to almost nothing over 2205 frames, which is 50
        // ms.
        thump[i] = uniform(random) * float(1.0 - double(i) / double(thump.size()));
    }
    pianotest::writeWav(root / "Sounds/tessaly/key thump.wav", {thump, thump});
}

struct InstrumentFixture : sxtest::GraphFixture {
    sxtest::ScratchFolder scratch;
    const std::string identifier = "test.piano.assets";

    InstrumentFixture()
    {
        writeAssetBundle(scratch.path());
        Bundle::registerBundle(std::make_shared<Bundle>(identifier, scratch.path()));
    }
    // Takes the identifier back, so that the next fixture can register its own folder under the
    // same name.
    ~InstrumentFixture() override { Bundle::unregisterBundle(identifier); }

    TessalyPianoInstrument::Assets assets() const
    {
        // The path leads to the folder of the maps, the identifier to the registered bundle, which
        // also holds the key thump.
        return {(scratch.path() / "Sounds/Sampler Instruments").string(), identifier};
    }

    /// Plays the chord on a started offline engine: the held part and the part after release.
    struct Take {
        sxtest::Channels held;
        sxtest::Channels released;
    };
    // The engine must be running with the piano as its output. The node values may be anything
    // except the release times, which are set here.
    static Take playChord(TessalyPianoInstrument &piano, double heldSeconds = 0.6, double tailSeconds = 1.0)
    {
        for (const auto &sampler : {piano.core->sampler1, piano.core->sampler2, piano.core->noiseSampler}) {
            // Overrides whatever release the piano has, even one a test has set before. After 0.1
            // s the notes are gone, so silence, or what the reverb adds, can be measured in the
            // tail.
            sampler->setReleaseDuration(0.1);
        }
        for (int note : chord) {
            piano.core->play(uint8_t(note), 100, 0, 0);
        }
        // Lets the note tracking settle before the render, so the take does not depend on how the
        // threads happen to run. The same holds after the releases below.
        piano.core->waitForNoteTracking();
        Take take;
        take.held = sxtest::renderOutput(AVAudioFrameCount(heldSeconds * rate));
        for (int note : chord) {
            piano.core->stop(uint8_t(note), 0, 0);
        }
        piano.core->waitForNoteTracking();
        take.released = sxtest::renderOutput(AVAudioFrameCount(tailSeconds * rate));
        return take;
    }

    // The node values of a piano are set before this call. The DC block is the end of the chain,
    // so all the stages are heard.
    void startPiano(TessalyPianoInstrument &piano)
    {
        SXManager::setOutput(piano.finalDCBlock);
        startOffline(512);
    }
};

// Partials of the chord's notes, and frequencies between them.
std::span<const float> steady(const std::vector<float> &channel)
{
    // Skips the first 0.1 s with the attack and takes the next 0.4 s, frames 4410 to 22049. The
    // channel must hold at least 22050 frames, or subspan is undefined. The default of 0.6 s gives
    // 26460.
    return std::span(channel).subspan(4410, 17640);
}
double level(std::span<const float> s, double hz)
{
    return sxtest::magnitudeAt(s, hz, rate);
}

TEST_F(InstrumentFixture, ChordSoundsAtItsPitchesBelowFullScaleAndDecaysAfterRelease)
{
    TessalyPianoInstrument piano(assets());
    startPiano(piano);
    const Take take = playChord(piano);

    ASSERT_EQ(take.held.size(), 2u) << "stereo";
    for (std::size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        const auto held = steady(take.held[c]);
        EXPECT_TRUE(sxtest::allFiniteAndNormal(take.held[c]));
        EXPECT_LT(sxtest::peak(take.held[c]), 1.0) << "below 0 dBFS";
        EXPECT_GT(sxtest::rms(held), 0.005) << "audible";
        // 290 and 360 Hz lie between the chord's notes at 261.6, 329.6 and 392.0 Hz, and 420 Hz
        // lies just above them. The strongest of the three stands for the floor that each note
        // must clear.
        const double between = std::max({level(held, 290), level(held, 360), level(held, 420)});
        for (int note : chord) {
            EXPECT_GT(level(held, noteHz(note)), 10 * between) << "note " << note;
        }
        // The second half of the one-second tail. It begins 0.5 s after the release, five times
        // the release time set in playChord.
        const auto tail = std::span(take.released[c]).last(22050);
        EXPECT_LT(sxtest::rms(tail), 1e-4) << "silence after release";
    }
}

// The node state the parameters' defaults give (volumes, release, the tone filter open at
// 11 kHz, crush, distortion and compressor mix off, pre-gain 0.3).
void applyParameterDefaults(TessalyPianoInstrument &piano)
{
    // The default is stored in normalised form. This turns it into the unit the node expects, such
    // as hertz for the tone filter.
    const auto engine = [](BaseParameter p) { return denormalizedValue(p, defaultValue(p)); };
    piano.masterAttenuator->setVolume(engine(BaseParameter::volume));
    piano.core->sampler1->setMasterVolume(engine(BaseParameter::pianoVolume));
    piano.core->sampler2->setMasterVolume(engine(BaseParameter::cs80Volume));
    piano.core->noiseSampler->setMasterVolume(engine(BaseParameter::noiseVolume));
    piano.toneFilter->setHalfPowerPoint(engine(BaseParameter::toneFilter));
    // One parameter drives three nodes: this balance, that of the distortion mixer and the mix of
    // the limiter. They have to be set together, or the piano is in a state that no value of the
    // parameter gives.
    piano.crushToggler->setBalance(engine(BaseParameter::crushEnable));
    piano.distortionMixer->setBalance(engine(BaseParameter::crushEnable));
    piano.masterLimiter->setDryWetMix(engine(BaseParameter::crushEnable));
    piano.distortion->setPreGain(engine(BaseParameter::distortAmount));
}

TEST_F(InstrumentFixture, ChordThroughTheBuiltAssetBundle)
{
    const auto bundle = TessalyPianoAssetBundle::registerBuiltBundle();
    ASSERT_TRUE(bundle) << "the build writes the asset bundle";
    const auto folder = bundle->path("Sounds/Sampler Instruments");
    ASSERT_TRUE(folder);
    TessalyPianoInstrument piano({folder->string(), bundle->bundleIdentifier()});
    // Set before the engine starts, so the first rendered frame already has these values.
    applyParameterDefaults(piano);
    startPiano(piano);
    const Take take = playChord(piano);
    // Done as soon as the takes are rendered and ahead of the ASSERT below, which would leave the
    // test early and keep the bundle registered.
    Bundle::unregisterBundle(bundle->bundleIdentifier());

    ASSERT_EQ(take.held.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        const auto held = steady(take.held[c]);
        EXPECT_TRUE(sxtest::allFiniteAndNormal(take.held[c]));
        EXPECT_LT(sxtest::peak(take.held[c]), 1.0) << "below 0 dBFS";
        // The limits are looser than for the synthesised tones: 0.001 instead of 0.005 here, and 5
        // times the floor instead of 10 for the notes.
        EXPECT_GT(sxtest::rms(held), 0.001) << "audible";
        const double between = std::max({level(held, 290), level(held, 360), level(held, 420)});
        for (int note : chord) {
            EXPECT_GT(level(held, noteHz(note)), 5 * between) << "note " << note;
        }
        EXPECT_LT(sxtest::rms(std::span(take.released[c]).last(22050)), 1e-4) << "silence after release";
    }
}

TEST_F(InstrumentFixture, SwitchingStagesChangesTheSound)
{
    // High-frequency content: the first difference's level against the signal's.
    const auto roughness = [](std::span<const float> s) {
        // For a single sine the result is about 2 * pi * f / rate, so 261.6 Hz gives 0.037, and
        // added high frequencies raise it. The span must not be silent, or the ratio is 0 / 0.
        double diff = 0, sum = 0;
        for (std::size_t i = 1; i < s.size(); ++i) {
            diff += double(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
            sum += double(s[i]) * s[i];
        }
        return std::sqrt(diff / sum);
    };
    // Envelope swing: loudest against quietest 10 ms window.
    const auto swing = [](std::span<const float> s) {
        // The steady part of 17640 frames holds 40 windows. low starts far above any real level so
        // that the first window replaces it, and the lower bound of 1e-12 avoids a division by
        // zero when a window is silent.
        double high = 0, low = 1e9;
        for (std::size_t i = 0; i + 441 <= s.size(); i += 441) {
            const double r = sxtest::rms(s.subspan(i, 441));
            high = std::max(high, r);
            low = std::min(low, r);
        }
        return high / std::max(low, 1e-12);
    };
    const auto brightness = [](std::span<const float> s) {
        // The third partial of G4 at 1176 Hz against its fundamental at 392 Hz. The ratio does not
        // depend on the overall level, so a mere change of volume does not count as a change of
        // tone.
        return level(s, 3 * noteHz(67)) / level(s, noteHz(67));
    };
    const auto tailLevel = [](const Take &take) {
        // From 0.3 to 0.4 s after the release, when the notes themselves are gone. It ends exactly
        // at the 17640 frames that measure renders, so a shorter tail would put it out of range.
        return sxtest::rms(std::span(take.released[0]).subspan(13230, 4410));
    };

    // New partials: the fifth harmonics of C4 and G4, which the samples lack, against the fundamentals.
    const auto harmonics = [](std::span<const float> s) {
        return (level(s, 5 * noteHz(60)) + level(s, 5 * noteHz(67))) /
               (level(s, noteHz(60)) + level(s, noteHz(67)));
    };
    struct Measures {
        double roughness, swing, brightness, tail, harmonics;
    };
    // Renders a piano of its own for each set of values, so no stage carries its settings into the
    // next case.
    const auto measure = [&](const std::function<void(TessalyPianoInstrument &)> &setUp) {
        TessalyPianoInstrument piano(assets());
        setUp(piano);
        startPiano(piano);
        const Take take = playChord(piano, 0.6, 0.4);
        const auto held = steady(take.held[0]);
        // Stops the engine and lets go of the output while the piano still exists. Otherwise the
        // output would still name a node of a piano about to be destroyed when the next one is
        // built.
        SXManager::engine()->stop();
        SXManager::setOutput(nullptr);
        return Measures{roughness(held), swing(held), brightness(held), tailLevel(take), harmonics(held)};
    };
    // The piano as constructed, with nothing switched on. The cases below capture these measures
    // by reference and compare with them, so they have to be taken first.
    const Measures clean = measure([](TessalyPianoInstrument &) {});

    const struct {
        const char *stage;
        std::function<void(TessalyPianoInstrument &)> setUp;
        std::function<bool(const Measures &)> changed;
    } cases[] = {
        {"bit crush",
         [](TessalyPianoInstrument &p) {
             // Both balances must be at 1. The toggler chooses the crush mixer over the uncrushed
             // signal, and the crush mixer in turn chooses the decimator's output over that same
             // signal.
             p.crushToggler->setBalance(1);
             p.crushMixer->setBalance(1);
             p.crusher->setSampleRate(8888);
         },
         [&](const Measures &m) { return m.roughness > 1.5 * clean.roughness; }},
        {"distortion",
         [](TessalyPianoInstrument &p) {
             // At balance 1 only the distorted branch passes, while at 0 the layer sum goes
             // straight on.
             p.distortionMixer->setBalance(1);
             p.distortion->setPreGain(1.75);
         },
         [&](const Measures &m) { return m.harmonics > 3 * clean.harmonics; }},
        {"tone filter", [](TessalyPianoInstrument &p) { p.toneFilter->setHalfPowerPoint(300); },
         [&](const Measures &m) { return m.brightness < 0.6 * clean.brightness; }},
        {"tremolo",
         [](TessalyPianoInstrument &p) {
             // The depth is 0 after construction, so the rate alone would change nothing. At 5 Hz
             // one swing takes 0.2 s, and the 0.4 s measured hold two of them.
             p.tremolo->setFrequency(5);
             p.tremolo->setDepth(1);
         },
         [&](const Measures &m) { return m.swing > 3 * clean.swing; }},
        {"reverb",
         [](TessalyPianoInstrument &p) {
             // The input to the reverb is closed after construction. The clean tail may be almost
             // nothing, so the check below adds 1e-4 to the factor of ten, or mere rounding noise
             // could pass for reverb.
             p.reverbInputBypass->setVolume(1);
             p.reverbOutputAmplifier->setVolume(1);
         },
         [&](const Measures &m) { return m.tail > 10 * clean.tail + 1e-4; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stage);
        const Measures m = measure(c.setUp);
        EXPECT_TRUE(c.changed(m)) << "roughness " << m.roughness << " (clean " << clean.roughness
                                  << "), swing " << m.swing << " (" << clean.swing << "), brightness "
                                  << m.brightness << " (" << clean.brightness << "), tail " << m.tail << " ("
                                  << clean.tail << "), harmonics " << m.harmonics << " (" << clean.harmonics
                                  << ")";
    }
}

TEST_F(InstrumentFixture, ConstructionValuesBeforeAnyParameter)
{
    TessalyPianoInstrument piano(assets());
    EXPECT_FALSE(piano.uid.empty());
    EXPECT_EQ(piano.reverbInputBypass->volume(), 0) << "reverb input closed";
    EXPECT_EQ(piano.distortionMixer->balance(), 0) << "clean layer sum through distortion";
    EXPECT_EQ(piano.crushToggler->balance(), 0) << "and through the crush stage";
    EXPECT_EQ(piano.toneFilter->halfPowerPoint(), 22000);
    EXPECT_EQ(piano.tremolo->depth(), 0);
    // The third is computed as a float and then widened, about 0.33333334, which gives 3.3333334.
    // Written as 10.0 / 3 the expected value would differ by more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(piano.tremolo->frequency(), 10 * double(1.0f / 3.0f));
    EXPECT_DOUBLE_EQ(piano.reverb->feedback(), 0.74);
    EXPECT_EQ(piano.crusher->sampleRate(), 44100);
    EXPECT_EQ(piano.bitDepthDegrader->mix(), 0);
    // Fully on after construction, whereas the parameters' defaults turn this mix off, as
    // applyParameterDefaults shows.
    EXPECT_EQ(piano.masterLimiter->dryWetMix(), 1);
    EXPECT_EQ(piano.masterAmplifier->gain(), 1);
    EXPECT_EQ(piano.distortion->preGain(), 1.5);
    EXPECT_EQ(piano.core->noiseSampler->releaseDuration(), piano.core->sampler1->releaseDuration());
    EXPECT_FALSE(piano.core->sampler1->restartVoiceLFO());
    EXPECT_EQ(piano.vibratoSemitones, 0.25);
}

TEST_F(InstrumentFixture, ChainIsWiredInOrder)
{
    TessalyPianoInstrument piano(assets());
    // Gives the address of a node's input, the form in which destinations reports where a node
    // leads.
    const auto into = [](const auto &n) { return n->inputNode().get(); };
    // The signal forks ahead of each switchable stage. The layer mixer feeds the distortion and
    // also the first input of the distortion mixer, so that balance 0 passes the untreated signal
    // and 1 the treated one. A wire moved to the wrong input would turn that switch round.
    const struct {
        const char *from;
        std::shared_ptr<SXOutput> source;
        // Every destination is listed, and an empty list demands that the node leads nowhere.
        std::vector<AVAudioNode *> to;
    } wires[] = {
        {"first layer", piano.core->sampler1, {into(piano.core->sampler1Panner), into(piano.layerMixer)}},
        {"noise layer", piano.core->noiseSampler, {into(piano.layerMixer)}},
        {"layer mixer",
         piano.layerMixer,
         {into(piano.distortion), into(piano.distortionMixer->input1Attenuator())}},
        {"distortion", piano.distortion, {into(piano.distortionMixer->input2Attentuator())}},
        {"distortion mixer",
         piano.distortionMixer,
         {into(piano.crusher), into(piano.crushMixer->input1Attenuator()),
          into(piano.crushToggler->input1Attenuator())}},
        {"decimator", piano.bitDepthDegrader, {into(piano.crushMixer->input2Attentuator())}},
        {"crush mixer", piano.crushMixer, {into(piano.crushToggler->input2Attentuator())}},
        {"crush toggler", piano.crushToggler, {into(piano.toneFilter)}},
        {"tremolo", piano.tremolo, {into(piano.reverbInputBypass), into(piano.postReverbMixer)}},
        {"reverb", piano.reverb, {into(piano.verbLimiter)}},
        {"reverb amplifier", piano.reverbOutputAmplifier, {into(piano.postReverbMixer)}},
        {"booster", piano.masterAmplifier, {into(piano.finalDCBlock)}},
        {"noise mixer", piano.noiseMixer, {}},
        {"layer-balance end", piano.core->sourceMixer, {}},
    };
    for (const auto &wire : wires) {
        SCOPED_TRACE(wire.from);
        auto got = destinations(wire.source);
        auto want = wire.to;
        // The order in which connections are reported does not matter, so both lists are sorted. A
        // missing, additional or doubled connection still makes them differ.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

// Neither the path nor the identifier leads to any samples. The constructor must get through all
// the same and connect the chain to its end.
TEST_F(InstrumentFixture, WithoutTheAssetBundleTheChainIsBuiltAndSilent)
{
    TessalyPianoInstrument piano({"", "no.such.bundle"});
    EXPECT_FALSE(destinations(piano.masterAmplifier).empty());
    startPiano(piano);
    // Much shorter than the other takes, which suffices because only the peak is read. The steady
    // window would not fit into 0.2 s.
    const Take take = playChord(piano, 0.2, 0.1);
    for (const auto &channel : take.held) {
        EXPECT_LT(sxtest::peak(channel), 1e-6);
    }
}

TEST(BalanceMixer, BalanceIsClampedAndSetsBothAttenuators)
{
    sxtest::GraphFixture::engine(); // an engine for the mixers
    const struct {
        // set is what goes in, read what comes back after limiting to 0 to 1, then the two gains,
        // 1 - balance and balance. So 0.25 gives 0.75 and 0.25, and 1.7 reads back as 1 with gains
        // 0 and 1.
        double set, read, first, second;
    } cases[] = {{0, 0, 1, 0}, {1, 1, 0, 1}, {0.25, 0.25, 0.75, 0.25}, {1.7, 1, 0, 1}, {-0.2, 0, 1, 0}};
    for (const auto &c : cases) {
        // A new mixer for each case, so that the starting balance of 0.5 can be checked and no
        // case depends on the one before.
        BalanceMixer balance;
        EXPECT_EQ(balance.balance(), 0.5);
        balance.setBalance(c.set);
        EXPECT_EQ(balance.balance(), c.read) << c.set;
        EXPECT_DOUBLE_EQ(balance.input1Attenuator()->volume(), c.first) << c.set;
        EXPECT_DOUBLE_EQ(balance.input2Attentuator()->volume(), c.second) << c.set;
    }
}

} // namespace
