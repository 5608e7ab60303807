// The engine skips what is not heard (muted mixer inputs, silent nodes, unread effects). The
// piano must sound the same as on the plain path, where every node renders every cycle: for
// every factory preset, a few seconds of the demo piece and of the dense passage differ by
// less than -100 dBFS peak. Both takes come from the samples in the bundle, whatever they are.
// An offline render loads only the samples its notes sound: it must sound as a whole load.
// The bundle holds its samples as WAV; the same samples read from WavPack twins sound the same.

#include "DemoPiece.hpp"
#include "Platform/AVFoundation/AVAudioRenderGraph.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Sonorix/MIDI/MIDIFile/MIDIFileTestSupport.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerDSP.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/Audio/EmbeddedSpacesSfz.hpp"
#include "TessalyPiano/AudioUnit/BaseParameter.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/AudioUnit/TessalyPiano_AudioUnit.hpp"
#include "TessalyPiano/DataModel/DebugPrint.hpp"
#include "TessalyRender.hpp"
#include "support/TestSupport.hpp"
#include "tests/Sonorix/Nodes/Playback/Samplers/Sampler/SamplerTestSupport.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>

using namespace TessalyRender;

namespace {

constexpr double kRate = 22050;
constexpr double kSecondsOfEach = 2.5;
constexpr double kTailSeconds = 1;

// The first seconds of the demo piece, then of the dense passage.
Score excerpts(const sxtest::ScratchFolder &scratch)
{
    Score score;
    double start = 0;
    for (const auto &[name, bytes] : {std::pair{"demo.mid", demoPieceMIDIFile()},
                                      std::pair{"dense.mid", densePassageMIDIFile(kSecondsOfEach)}}) {
        const auto path = scratch.path() / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        for (TimedMessage message : readScore(path).messages) {
            if (message.seconds < kSecondsOfEach) {
                message.seconds += start;
                score.messages.push_back(message);
                if ((message.bytes[0] & 0xF0) == 0x90 && message.bytes[2] > 0) {
                    score.played.add(message.bytes[1], message.bytes[2]);
                }
            }
        }
        start += kSecondsOfEach;
    }
    score.duration = start;
    return score;
}

class PianoTakes : public ::testing::Test {
  protected:
    void SetUp() override
    {
        FileManager::defaultManager().setContainerRoot(scratch.path() / "containers");
        setDebugPrintSink([](const std::string &) {});
        registerPiano();
    }
    void TearDown() override
    {
        AVAudioRenderGraph::setSkipsUnheardWork(true);
        FileManager::defaultManager().resetLocations();
    }

    /// Both channels, one after the other; the samples each layer loaded in `loaded`.
    std::vector<float> take(const Score &score, bool skipping, int preset,
                            const PlayedNotes *notes = nullptr,
                            std::vector<std::size_t> *loaded = nullptr, std::size_t *frames = nullptr)
    {
        AVAudioRenderGraph::setSkipsUnheardWork(skipping);
        Options options;
        options.sampleRate = kRate;
        options.preset = std::to_string(preset);
        const auto piano = makePiano(options, nullptr, notes);
        if (loaded) {
            const auto &bank = *dynamic_cast<Conductor &>(*piano->conductor()).tessalyPiano->core;
            for (const SXSampler *layer : {bank.sampler1.get(), bank.sampler2.get()}) {
                loaded->push_back(static_cast<SXSamplerDSP *>(layer->internalAU->dsp())->loadedSampleCount());
            }
        }
        if (frames) {
            const auto &bank = *dynamic_cast<Conductor &>(*piano->conductor()).tessalyPiano->core;
            *frames = 0;
            for (const SXSampler *layer : {bank.sampler1.get(), bank.sampler2.get()}) {
                *frames += static_cast<SXSamplerDSP *>(layer->internalAU->dsp())->loadedFrameCount();
            }
        }
        Player player(*piano, score, options);
        const auto end = AUEventSampleTime((score.duration + kTailSeconds) * kRate);
        std::vector<float> left, right;
        while (player.sampleTime() < end) {
            const AVAudioPCMBuffer &buffer = player.next(end);
            const float *const *channels = buffer.floatChannelData();
            left.insert(left.end(), channels[0], channels[0] + buffer.frameLength());
            right.insert(right.end(), channels[1], channels[1] + buffer.frameLength());
        }
        piano->deallocateRenderResources();
        left.insert(left.end(), right.begin(), right.end());
        return left;
    }

    /// Two takes that sound, equal sample for sample.
    static void expectIdentical(const std::vector<float> &a, const std::vector<float> &b)
    {
        ASSERT_EQ(a.size(), b.size());
        ASSERT_GT(sxtest::rms(a), 1e-3) << "the excerpts sound";
        std::size_t differing = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            differing += a[i] != b[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u) << "of " << a.size() << " samples";
    }

    sxtest::ScratchFolder scratch;
};

class UnheardWork : public PianoTakes, public ::testing::WithParamInterface<int> {};

TEST_P(UnheardWork, SkippingItLeavesEachPresetsSoundUnchanged)
{
#if defined(__SANITIZE_ADDRESS__)
    if (GetParam() != 0) {
        GTEST_SKIP() << "every preset is compared in the build without sanitizers";
    }
#endif
    const Score score = excerpts(scratch);
    const auto plain = take(score, false, GetParam());
    const auto skipping = take(score, true, GetParam());
    ASSERT_EQ(plain.size(), skipping.size());
    ASSERT_GT(sxtest::rms(plain), 1e-3) << "the excerpts sound";
    double worst = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        worst = std::max(worst, std::abs(double(plain[i]) - double(skipping[i])));
    }
    EXPECT_LT(worst, std::pow(10.0, -100.0 / 20.0)) << "peak difference " << sxtest::decibels(worst) << " dBFS";
    EXPECT_TRUE(sxtest::allFiniteAndNormal(skipping));
}

// The noise layer's note starts at its key's frame in the render, not when some other thread
// gets to it: two renders of one file are the same, sample for sample.
TEST_F(PianoTakes, TwoRendersOfOneFileAreIdentical)
{
    const Score score = excerpts(scratch);
    const auto first = take(score, true, 0);
    const auto second = take(score, true, 0);
    expectIdentical(first, second);
}

// Only the regions the score's notes sound are read; what those notes play is the same to the
// sample as from a piano holding every sample. Several presets (other layers, levels, effects).
// With every velocity of the played keys, every velocity layer of their ranges loads.
class PlayedNotesLoad : public PianoTakes, public ::testing::WithParamInterface<int> {};

TEST_P(PlayedNotesLoad, SoundsAsAWholeLoad)
{
#if defined(__SANITIZE_ADDRESS__)
    if (GetParam() != 0) {
        GTEST_SKIP() << "each take loads the piano: the other presets in the build without sanitizers";
    }
#endif
    const Score score = excerpts(scratch);
    PlayedNotes anyVelocity;
    std::size_t keys = 0, velocities = 0;
    for (std::uint8_t key = 0; key < 128; ++key) {
        if (score.played.plays(key)) {
            ++keys;
            velocities = std::max(velocities, score.played.velocities(key).count());
            for (std::uint8_t velocity = 1; velocity < 128; ++velocity) {
                anyVelocity.add(key, velocity);
            }
        }
    }
    ASSERT_GT(keys, 5u);
    ASSERT_LT(keys, 80u) << "some keys are not played";
    ASSERT_GT(velocities, 1u) << "keys are played at more than one velocity";

    const int preset = GetParam();
    std::vector<std::size_t> whole, some;
    const auto all = take(score, true, preset, nullptr, &whole);
    const auto few = take(score, true, preset, &score.played, &some);
    ASSERT_EQ(whole.size(), 2u);
    ASSERT_EQ(some.size(), 2u);
    EXPECT_LT(some[1], whole[1]) << "the pad layer skipped regions";
    EXPECT_GT(some[0], 0u);
    expectIdentical(all, few);
    if (preset == 0) {
        std::vector<std::size_t> byKey;
        const auto keyed = take(score, true, preset, &anyVelocity, &byKey);
        EXPECT_LT(byKey[0], whole[0]) << "the piano layer skipped ranges";
        EXPECT_LT(some[0], byKey[0]) << "the piano layer skipped velocity layers";
        expectIdentical(all, keyed);
    }
}

INSTANTIATE_TEST_SUITE_P(FactoryPresets, PlayedNotesLoad, ::testing::Values(0, 3, 5, 8));

// A copy of the built bundle's sampler folder (its files linked to the built ones) in which
// every sample the score's keys reach has a WavPack twin holding its 16-bit values, which the
// piano then reads in its place.
std::filesystem::path samplesWithWavPackTwins(const std::filesystem::path &built, const std::filesystem::path &folder,
                                              const PlayedNotes &played)
{
    namespace fs = std::filesystem;
    const fs::path samples = folder / "Twinned Instruments";
    fs::create_directories(samples);
    // Symbolic links: a second hard name would make the built bundle's files look shared.
    for (const auto &entry : fs::directory_iterator(built)) {
        fs::create_symlink(entry.path(), samples / entry.path().filename());
    }
    for (const char *map : {"s700.sfz", "cs80.sfz"}) {
        std::ifstream in(samples / map);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        for (const auto &region : parseEmbeddedSpacesSfz(text)) {
            bool reached = false;
            for (int key = region.lowestNote; key <= region.highestNote; ++key) {
                reached = reached || played.plays(std::size_t(key));
            }
            if (!reached) {
                continue;
            }
            const fs::path wav = samples / region.sample;
            SF_INFO info{};
            SNDFILE *file = sf_open(wav.c_str(), SFM_READ, &info);
            if (!file) {
                ADD_FAILURE() << "cannot read " << wav;
                continue;
            }
            EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16) << wav;
            std::vector<short> values(std::size_t(info.frames * info.channels));
            EXPECT_EQ(sf_read_short(file, values.data(), sf_count_t(values.size())), sf_count_t(values.size()));
            sf_close(file);
            samplertest::writeWavPack(fs::path(wav).replace_extension(".wv"),
                                      std::vector<std::int32_t>(values.begin(), values.end()), info.channels, 16,
                                      info.samplerate);
        }
    }
    return samples;
}

// Pianos made from now on read their piano and pad layers from the folder, only the regions the
// notes sound, as far as any preset lets a voice read them.
void installPianoReading(const std::filesystem::path &folder, const PlayedNotes &played)
{
    TessalyPiano_AudioUnit::setDependencies(
        {[] { return PresetsManager::shared(); },
         [folder, played](const std::shared_ptr<PresetsManager> &presets) -> std::shared_ptr<TessalyPianoSoundEngine> {
             auto assets = TessalyPianoInstrument::Assets::fromAssetBundle();
             assets.sampleFolder = folder.string();
             assets.playedNotes = played;
             assets.controlsReach = Conductor::voiceReach(*presets, "no preset has this name");
             return Conductor::make(presets, assets);
         }});
}

// The bundle's samples read as WAV, and the same values decoded from WavPack: the piano sounds
// the same to the bit, and reads as many frames of each.
TEST_F(PianoTakes, TheBundlesWavSamplesSoundAsTheirWavPackTwins)
{
    const Score score = excerpts(scratch);
    const auto installed = TessalyPiano_AudioUnit::dependencies();
    const auto built = TessalyPianoAssetBundle::builtBundlePath();
    ASSERT_TRUE(built) << "the build writes the asset bundle";
    const auto samples = *built / "Sounds" / "Sampler Instruments";
    const auto twinned = samplesWithWavPackTwins(samples, scratch.path(), score.played);
    std::vector<float> takes[2];
    std::size_t frames[2] = {};
    for (const int packed : {0, 1}) {
        installPianoReading(packed ? twinned : samples, score.played);
        takes[packed] = take(score, true, 0, nullptr, nullptr, &frames[packed]);
    }
    TessalyPiano_AudioUnit::setDependencies(installed);
    EXPECT_EQ(frames[0], frames[1]);
    expectIdentical(takes[0], takes[1]);
}

// Staccato notes, a run of them, long notes under the pedal, a chord held by one channel while
// another releases its keys, and one note held to the file's end: each sample is decoded only
// as far as the score's held times and the presets' longest release let a voice read it, and
// the piano sounds as with every sample whole.
Score heldAndStaccato(const sxtest::ScratchFolder &scratch)
{
    using namespace midifile;
    constexpr std::uint32_t beat = 480; // 0.5 s at the default tempo
    const auto on = [](std::uint8_t key, std::uint8_t velocity, std::uint8_t channel = 0) {
        return Bytes{std::uint8_t(0x90 | channel), key, velocity};
    };
    const auto off = [](std::uint8_t key, std::uint8_t channel = 0) {
        return Bytes{std::uint8_t(0x80 | channel), key, 0};
    };
    const auto pedal = [](bool down) { return Bytes{0xB0, 64, std::uint8_t(down ? 127 : 0)}; };
    std::vector<Bytes> events;
    for (std::uint8_t key = 60; key <= 84; key += 3) {
        events.push_back(event(key == 60 ? 0 : beat / 8, on(key, key % 2 ? 40 : 110)));
        events.push_back(event(beat / 8, off(key)));
    }
    events.push_back(event(beat / 8, pedal(true)));
    for (std::uint8_t key : {36, 43, 48, 55}) {
        events.push_back(event(0, on(key, 90)));
    }
    events.push_back(event(beat / 4, off(36)));
    events.push_back(event(0, off(43)));
    events.push_back(event(0, off(48)));
    events.push_back(event(0, off(55)));
    events.push_back(event(6 * beat, pedal(false)));
    events.push_back(event(0, on(64, 70, 1)));
    events.push_back(event(0, on(64, 70, 2)));
    events.push_back(event(beat / 4, off(64, 1)));
    events.push_back(event(2 * beat, off(64, 2)));
    events.push_back(event(0, on(100, 80)));
    events.push_back(event(0, on(30, 60)));
    events.push_back(event(beat / 2, off(100)));
    events.push_back(event(beat, {0xFF, 0x2F, 0x00}));
    const auto path = scratch.path() / "held.mid";
    const Bytes bytes = join({header(0, 1, beat), track(join(events))});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // Held times as the render works them out for its own cycle.
    return readScore(path, double(Options{}.bufferSize + 1) / kRate);
}

class HeldTimesLoad : public PianoTakes, public ::testing::WithParamInterface<int> {};

TEST_P(HeldTimesLoad, DecodesLessAndSoundsAsWholeSamples)
{
#if defined(__SANITIZE_ADDRESS__)
    if (GetParam() != 0) {
        GTEST_SKIP() << "each take loads the piano: the other presets in the build without sanitizers";
    }
#endif
    const Score score = heldAndStaccato(scratch);
    ASSERT_GT(score.played.heldSeconds(36, 90), 2.9) << "held by the pedal";
    ASSERT_LT(score.played.heldSeconds(60, 110), 0.1);
    ASSERT_EQ(score.played.heldSeconds(30, 60), PlayedNotes::unbounded) << "never released";

    PlayedNotes unbounded;
    for (std::uint8_t key = 0; key < 128; ++key) {
        for (std::uint8_t velocity = 0; velocity < 128; ++velocity) {
            if (score.played.velocities(key).test(velocity)) {
                unbounded.add(key, velocity);
            }
        }
    }
    std::size_t wholeFrames = 0, boundFrames = 0;
    const auto all = take(score, true, GetParam(), &unbounded, nullptr, &wholeFrames);
    const auto bound = take(score, true, GetParam(), &score.played, nullptr, &boundFrames);
    // The recorded samples last 4 s and the lower ones loop: only the upper staccato notes'
    // samples end sooner.
    EXPECT_LT(boundFrames, wholeFrames) << "the staccato notes' samples are decoded in part";
    expectIdentical(all, bound);
}

// The plain piano, and the preset with the longest release.
INSTANTIATE_TEST_SUITE_P(FactoryPresets, HeldTimesLoad, ::testing::Values(0, 6));

// The reach the samples are cut to is the release, tuning and drift the render's preset sets
// (the built-in values without one), and all the ranges allow for a name no preset has.
TEST_F(PianoTakes, VoiceReachIsThatOfThePresetTheRenderLoads)
{
    const auto &presets = *PresetsManager::shared();
    const auto all = presets.allPresets();
    const auto longest = std::max_element(all.begin(), all.end(), [](const auto &a, const auto &b) {
        const auto release = [](const TessalyPianoPreset &preset) {
            for (const auto &pair : preset.parameterValues) {
                if (pair.identifier() == identifier(BaseParameter::release)) {
                    return pair.value();
                }
            }
            return defaultValue(BaseParameter::release);
        };
        return release(a) < release(b);
    });
    ASSERT_NE(longest, all.end());
    const VoiceReach own = Conductor::voiceReach(presets, longest->name);
    EXPECT_GT(own.releaseSeconds, 1.0) << longest->name;
    EXPECT_LT(own.releaseSeconds, 6.0);

    const VoiceReach builtIn = Conductor::voiceReach(presets, std::nullopt);
    EXPECT_NEAR(builtIn.releaseSeconds, 0.1, 1e-6);
    EXPECT_NEAR(builtIn.semitonesUp, 0.1, 1e-6) << "no detune, a tenth of the drift";

    const VoiceReach unknown = Conductor::voiceReach(presets, "no such preset");
    EXPECT_DOUBLE_EQ(unknown.releaseSeconds, 6.0);
    EXPECT_DOUBLE_EQ(unknown.semitonesUp, 2.0);
}

// Every factory preset, by its number in the list.
INSTANTIATE_TEST_SUITE_P(FactoryPresets, UnheardWork, ::testing::Range(0, 9));

} // namespace
