// The asset bundle the build writes: its layout, the sample maps the piano's loader reads, and the
// sound of the samples (pitch, decay, loops, stereo, loudness by velocity), measured from the files
// themselves. The build writes the recorded grand when its samples are in the cache and the
// synthesised piano otherwise; a test that needs one of them says so and is skipped on the other.

#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/DataModel/PresetBank.hpp"
#include "TessalyPiano/DataModel/PresetsManager.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Region {
    int lowKey = 0, highKey = 127, root = 60, lowVelocity = 0, highVelocity = 127;
    std::string loopMode;
    double loopStart = 0, loopEnd = 0;
    std::string sample;
};

/// The map read line by line as the piano reads it: opcodes as words, the sample name running
/// from "sample=" to the end of the line.
std::vector<Region> readMap(const fs::path &file)
{
    std::ifstream in(file);
    std::vector<Region> regions;
    Region state;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.rfind("//", 0) == 0) {
            continue;
        }
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            const auto eq = word.find('=');
            const auto value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
            const auto key = word.substr(0, eq);
            if (word == "<global>") {
                state = Region{};
            } else if (key == "lokey") {
                state.lowKey = std::stoi(value);
            } else if (key == "hikey") {
                state.highKey = std::stoi(value);
            } else if (key == "pitch_keycenter") {
                state.root = std::stoi(value);
            } else if (key == "lovel") {
                state.lowVelocity = std::stoi(value);
            } else if (key == "hivel") {
                state.highVelocity = std::stoi(value);
            } else if (key == "loop_mode") {
                state.loopMode = value;
            } else if (key == "loop_start") {
                state.loopStart = std::stod(value);
            } else if (key == "loop_end") {
                state.loopEnd = std::stod(value);
            }
        }
        if (const auto at = line.find("sample="); at != std::string::npos) {
            state.sample = line.substr(at + 7);
            regions.push_back(state);
        }
    }
    return regions;
}

/// A sample file's values, channels interleaved.
struct Pcm {
    std::vector<short> values;
    int channels = 0;
    int rate = 0;
};

Pcm readWav(const fs::path &file)
{
    SF_INFO info{};
    SNDFILE *sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf) {
        ADD_FAILURE() << "cannot open " << file;
        return {};
    }
    Pcm pcm{std::vector<short>(static_cast<std::size_t>(info.frames * info.channels)), info.channels,
            info.samplerate};
    sf_read_short(sf, pcm.values.data(), static_cast<sf_count_t>(pcm.values.size()));
    sf_close(sf);
    return pcm;
}

/// One channel of a sample file, in floats.
std::vector<float> channel(const Pcm &pcm, int which)
{
    const auto step = static_cast<std::size_t>(pcm.channels);
    std::vector<float> out(pcm.values.size() / step);
    for (std::size_t n = 0; n < out.size(); ++n) {
        out[n] = static_cast<float>(pcm.values[n * step + static_cast<std::size_t>(which)]) / 32768.0f;
    }
    return out;
}

double noteFrequency(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

/// The sustained sound as the sampler plays it: the loop, over and over.
std::vector<float> sustained(const std::vector<float> &x, const Region &r, std::size_t length)
{
    const auto start = static_cast<std::size_t>(r.loopStart);
    const auto period = static_cast<std::size_t>(r.loopEnd - r.loopStart);
    std::vector<float> out(length);
    for (std::size_t n = 0; n < length; ++n) {
        out[n] = x[start + n % period];
    }
    return out;
}

/// The fundamental's pitch: the sound narrowed to the fundamental by band-passes at the expected
/// pitch (the stiff string's sharp partials would pull a plain period estimate up), then the lag
/// near a whole number of expected periods at which it best matches itself, refined between samples.
/// Below 80 Hz a recorded string's fundamental is too weak to measure: there `lowPartials` measures
/// the lowest partial above 80 Hz and divides by its number (its stretch is under 3 cents).
double measuredPitch(const std::vector<float> &x, double expected, double sampleRate,
                     std::size_t window = 8192, bool lowPartials = false)
{
    const double partial = lowPartials ? std::max(1.0, std::ceil(80.0 / expected)) : 1.0;
    expected *= partial;
    const std::size_t settle = 4096;
    std::vector<double> y(x.begin(), x.end());
    const double w = 2.0 * std::numbers::pi * expected / sampleRate, alpha = std::sin(w) / (2.0 * 4.0);
    const double b0 = alpha / (1 + alpha), a1 = -2 * std::cos(w) / (1 + alpha),
                 a2 = (1 - alpha) / (1 + alpha);
    for (int stage = 0; stage < 3; ++stage) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto &v : y) {
            const double out = b0 * (v - x2) - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    y.erase(y.begin(), y.begin() + static_cast<long>(settle));

    const double period = sampleRate / expected;
    const double periods = std::max(1.0, std::floor(200.0 / period));
    const double centre = periods * period;
    auto correlation = [&](long lag) {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t n = 0; n < window; ++n) {
            const double a = y[n], b = y[n + static_cast<std::size_t>(lag)];
            xy += a * b;
            xx += a * a;
            yy += b * b;
        }
        return xy / std::sqrt(xx * yy + 1e-30);
    };
    const long lo = static_cast<long>(std::floor(centre - period / 4));
    const long hi = static_cast<long>(std::ceil(centre + period / 4));
    long best = lo;
    double bestValue = -2;
    for (long lag = lo; lag <= hi; ++lag) {
        if (const double c = correlation(lag); c > bestValue) {
            bestValue = c;
            best = lag;
        }
    }
    if (best == lo || best == hi) {
        return 0.0; // no peak inside the range: far off the expected pitch
    }
    const double a = correlation(best - 1), b = bestValue, c = correlation(best + 1);
    const double shift = 0.5 * (a - c) / (a - 2 * b + c);
    return periods * sampleRate / (static_cast<double>(best) + shift) / partial;
}

/// The level of the loudest 50 ms, in dB.
double loudestLevel(const std::vector<float> &x, double sampleRate)
{
    const auto window = static_cast<std::size_t>(0.05 * sampleRate);
    double loudest = 0;
    for (std::size_t at = 0; at + window <= x.size(); at += window) {
        loudest = std::max(loudest, sxtest::rms(std::span<const float>(x).subspan(at, window)));
    }
    return sxtest::decibels(loudest);
}

double levelAt(const std::vector<float> &x, double seconds, double sampleRate)
{
    const auto start = static_cast<std::size_t>(seconds * sampleRate);
    const auto length = static_cast<std::size_t>(0.02 * sampleRate);
    return sxtest::decibels(sxtest::rms(std::span<const float>(x).subspan(start, length)));
}

class AssetBundleTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { bundle_ = TessalyPianoAssetBundle::registerBuiltBundle(); }
    static void TearDownTestSuite() { bundle_.reset(); }

    void SetUp() override { ASSERT_TRUE(bundle_) << "the build writes the asset bundle"; }

    static fs::path samplerFolder() { return bundle_->resourcePath() / "Sounds" / "Sampler Instruments"; }
    static std::vector<Region> map(const std::string &name)
    {
        auto regions = readMap(samplerFolder() / name);
        EXPECT_FALSE(regions.empty()) << name;
        return regions;
    }
    /// Which piano layer the build wrote, as its information dictionary says.
    static bool recorded()
    {
        const auto *value = bundle_->object(TessalyPianoAssetBundle::pianoSamplesKey);
        return value && value->string() && *value->string() == "recorded";
    }

    static std::shared_ptr<Bundle> bundle_;
};
std::shared_ptr<Bundle> AssetBundleTest::bundle_;

TEST_F(AssetBundleTest, IsFoundByItsIdentifierWithItsLayout)
{
    const auto found = Bundle::withIdentifier("com.tessaly.piano.assets");
    ASSERT_TRUE(found);
    ASSERT_TRUE(found->object("CFBundleIdentifier"));
    EXPECT_EQ(*found->object("CFBundleIdentifier")->string(), "com.tessaly.piano.assets");
    EXPECT_TRUE(found->path("s700", "sfz", "Sounds/Sampler Instruments"));
    EXPECT_TRUE(found->path("cs80", "sfz", "Sounds/Sampler Instruments"));
    ASSERT_TRUE(found->object(TessalyPianoAssetBundle::pianoSamplesKey));
    const auto samples = *found->object(TessalyPianoAssetBundle::pianoSamplesKey)->string();
    EXPECT_TRUE(samples == "recorded" || samples == "synthesised") << samples;

    std::vector<fs::path> noises, banks;
    for (const auto &entry : fs::directory_iterator(found->resourcePath() / "Sounds" / "tessaly")) {
        if (entry.path().extension() == ".wav") {
            noises.push_back(entry.path());
        }
    }
    for (const auto &entry : fs::directory_iterator(found->resourcePath() / "PresetBanks")) {
        const auto name = entry.path().filename().string();
        if (name.size() > 13 && name.ends_with(".zk.bank.json")) {
            banks.push_back(entry.path());
        }
    }
    EXPECT_GE(noises.size(), 3u);
    EXPECT_EQ(banks.size(), 1u);
}

TEST_F(AssetBundleTest, TheRecordedPianoIsCreditedAndTheSynthesisedOneIsNot)
{
    const auto credits = bundle_->resourcePath() / TessalyPianoAssetBundle::creditsFile;
    if (!recorded()) {
        EXPECT_FALSE(fs::exists(credits));
        return;
    }
    std::ifstream in(credits);
    std::ostringstream text;
    text << in.rdbuf();
    for (const char *words : {"Salamander Grand Piano V3", "Alexander Holm", "CC BY 3.0"}) {
        EXPECT_NE(text.str().find(words), std::string::npos) << words;
    }
}

TEST_F(AssetBundleTest, OnlyAFolderWithThePianosInformationDictionaryRegisters)
{
    sxtest::ScratchFolder scratch;
    EXPECT_FALSE(TessalyPianoAssetBundle::registerBundle(scratch.path()));

    std::ofstream(scratch.path() / "Info.plist")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
           "<string>com.example.other</string></dict></plist>";
    EXPECT_FALSE(TessalyPianoAssetBundle::registerBundle(scratch.path()));
    std::ofstream(scratch.path() / "Info.plist") << "<plist><dict><key>CFBundleIdentifier";
    EXPECT_FALSE(TessalyPianoAssetBundle::registerBundle(scratch.path()));
    // The built bundle is still the registered one.
    EXPECT_EQ(Bundle::withIdentifier("com.tessaly.piano.assets")->bundlePath(), bundle_->bundlePath());
}

// Either bundle.
TEST_F(AssetBundleTest, MapsCoverTheKeyboardWithRootsAtMostThreeSemitonesApart)
{
    for (const auto *name : {"s700.sfz", "cs80.sfz"}) {
        SCOPED_TRACE(name);
        const auto regions = map(name);
        std::map<std::pair<int, int>, std::vector<Region>> layers; // by velocity range
        for (const auto &r : regions) {
            layers[{r.lowVelocity, r.highVelocity}].push_back(r);
            EXPECT_LE(r.lowKey, r.root);
            EXPECT_LE(r.root, r.highKey);
            EXPECT_NE(r.sample.find(' '), std::string::npos) << "names hold blanks: " << r.sample;
        }
        // The velocity layers share no velocity and together take every one.
        int nextVelocity = 0;
        for (const auto &[range, layer] : layers) {
            EXPECT_EQ(range.first, nextVelocity);
            nextVelocity = range.second + 1;
            std::vector<Region> sorted = layer;
            std::sort(sorted.begin(), sorted.end(), [](auto &a, auto &b) { return a.lowKey < b.lowKey; });
            int nextKey = 0;
            for (const auto &r : sorted) {
                EXPECT_EQ(r.lowKey, nextKey) << r.sample;
                nextKey = r.highKey + 1;
            }
            EXPECT_EQ(nextKey, 128);
            EXPECT_LE(sorted.front().root, 21);
            EXPECT_GE(sorted.back().root, 108);
            for (std::size_t i = 1; i < sorted.size(); ++i) {
                EXPECT_LE(sorted[i].root - sorted[i - 1].root, 3);
            }
        }
        EXPECT_EQ(nextVelocity, 128);
        const std::size_t expected = std::string(name) == "cs80.sfz" ? 1u : recorded() ? 4u : 2u;
        EXPECT_EQ(layers.size(), expected);
    }
}

// Either bundle.
TEST_F(AssetBundleTest, EveryKeyOfThePianoAndEveryVelocityPlayExactlyOneRegion)
{
    const auto regions = map("s700.sfz");
    for (int key = 21; key <= 108; ++key) {
        for (int velocity = 1; velocity <= 127; ++velocity) {
            const auto count = std::count_if(regions.begin(), regions.end(), [&](const Region &r) {
                return r.lowKey <= key && key <= r.highKey && r.lowVelocity <= velocity &&
                       velocity <= r.highVelocity;
            });
            ASSERT_EQ(count, 1) << "key " << key << ", velocity " << velocity;
        }
    }
}

// Either bundle: the recorded piano in stereo, the rest mono; 16-bit WAV files with no
// compressed twin, which the piano would read in their place.
// Each build's bundle holds files of its own: what writes through one of its samples changes
// neither the sample cache it was made from nor another build's bundle.
TEST_F(AssetBundleTest, EveryFileIsItsOwn)
{
    std::size_t files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(bundle_->resourcePath())) {
        if (entry.is_regular_file()) {
            ++files;
            EXPECT_EQ(fs::hard_link_count(entry.path()), 1u) << entry.path();
        }
    }
    EXPECT_GT(files, 10u);
}

TEST_F(AssetBundleTest, EverySampleIsA16BitWavWithoutACompressedTwin)
{
    for (const auto *name : {"s700.sfz", "cs80.sfz"}) {
        const int channels = recorded() && std::string(name) == "s700.sfz" ? 2 : 1;
        for (const auto &r : map(name)) {
            SCOPED_TRACE(r.sample);
            const auto wav = samplerFolder() / r.sample;
            EXPECT_EQ(wav.extension(), ".wav");
            EXPECT_FALSE(fs::exists(fs::path(wav).replace_extension(".wv")));
            SF_INFO info{};
            SNDFILE *file = sf_open(wav.c_str(), SFM_READ, &info);
            ASSERT_TRUE(file);
            sf_close(file);
            EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            EXPECT_EQ(info.samplerate, 44100);
            EXPECT_EQ(info.channels, channels);
            EXPECT_GT(info.frames, 0);
        }
    }
}

// Either bundle; a synthesised sample is measured as the sampler sustains it, a recorded one from a
// second on (a hard strike starts some cents sharp and settles within it).
TEST_F(AssetBundleTest, SamplesSoundAtTheirRootNotesInEqualTemperament)
{
    for (const auto *name : {"s700.sfz", "cs80.sfz"}) {
        for (const auto &r : map(name)) {
            SCOPED_TRACE(r.sample);
            const auto pcm = readWav(samplerFolder() / r.sample);
            const bool loops = r.loopMode == "loop_continuous";
            std::vector<float> x = channel(pcm, 0);
            if (pcm.channels == 2) {
                const auto right = channel(pcm, 1);
                for (std::size_t n = 0; n < x.size(); ++n) {
                    x[n] = 0.5f * (x[n] + right[n]);
                }
            }
            // A recorded note's two or three strings beat against each other and sway its pitch by
            // tens of cents over a tenth of a second: it is measured over a second, a looping one
            // over the first half of its loop (the second half cross-fades into the seam).
            // The top octave (C7 up) fades within seconds: measured from 0.3 s.
            std::size_t window = 8192,
                        begin = static_cast<std::size_t>((r.root >= 96 ? 0.3 : 1.0) * pcm.rate);
            if (pcm.channels == 2 && loops) {
                begin = static_cast<std::size_t>(r.loopStart) - 4096;
                window = static_cast<std::size_t>(r.loopEnd - r.loopStart) / 2 - 4096;
            } else if (pcm.channels == 2) {
                window = static_cast<std::size_t>(pcm.rate);
            }
            const std::size_t length = 4096 + window + 4096;
            const bool sustain = loops && pcm.channels == 1;
            ASSERT_TRUE(sustain || x.size() >= begin + length);
            const auto y =
                sustain ? sustained(x, r, length)
                        : std::vector<float>(x.begin() + long(begin), x.begin() + long(begin + length));
            const double pitch = measuredPitch(y, noteFrequency(r.root), pcm.rate, window, pcm.channels == 2);
            ASSERT_GT(pitch, 0.0);
            EXPECT_NEAR(1200.0 * std::log2(pitch / noteFrequency(r.root)), 0.0, 5.0) << pitch << " Hz";
        }
    }
}

// Either bundle: every sample of the synthesised layers loops; a recorded one loops only where it
// is cut short while still sounding, else it plays out to near silence.
TEST_F(AssetBundleTest, LoopsLieInsideTheirSamplesAndJoinWithoutAClick)
{
    for (const auto *name : {"s700.sfz", "cs80.sfz"}) {
        const bool recordings = recorded() && std::string(name) == "s700.sfz";
        for (const auto &r : map(name)) {
            SCOPED_TRACE(r.sample);
            const auto pcm = readWav(samplerFolder() / r.sample);
            if (recordings && r.loopMode == "no_loop") {
                const auto x = channel(pcm, 0);
                const double last = sxtest::rms(std::span<const float>(x).last(std::size_t(0.05 * pcm.rate)));
                EXPECT_LT(sxtest::decibels(last) - loudestLevel(x, pcm.rate), -40.0) << "it plays out";
                continue;
            }
            EXPECT_EQ(r.loopMode, "loop_continuous");
            for (int c = 0; c < pcm.channels; ++c) {
                const auto x = channel(pcm, c);
                const auto start = static_cast<std::size_t>(r.loopStart);
                const auto end = static_cast<std::size_t>(r.loopEnd);
                ASSERT_EQ(static_cast<double>(start), r.loopStart);
                ASSERT_EQ(static_cast<double>(end), r.loopEnd);
                ASSERT_GT(start, 1u); // frame indices, not fractions
                ASSERT_LT(start + 1000, end);
                ASSERT_LT(end, x.size());
                // Past the loop end the sampler goes on at loopStart + 1: that step must be no larger
                // than the steps the loop itself takes.
                double largestStep = 0;
                for (std::size_t n = start; n < end; ++n) {
                    largestStep = std::max(largestStep, double(std::abs(x[n + 1] - x[n])));
                }
                const double seam = std::abs(x[start + 1] - x[end]);
                EXPECT_LE(seam, largestStep + 2.0 / 32768);
                EXPECT_LE(std::abs(x[end] - x[start]), 0.01 * largestStep + 2.0 / 32768);
                // The loop holds the sound, not silence: a recording loops where it still sounds
                // within 45 dB of its loudest, so over the loop within 50 dB.
                const double loopLevel = sxtest::rms(std::span<const float>(x).subspan(start, end - start));
                EXPECT_GT(sxtest::decibels(loopLevel), recordings ? loudestLevel(x, pcm.rate) - 50.0 : -50.0);
                EXPECT_LT(sxtest::peak(x), 1.0);
            }
        }
    }
}

// Either bundle decays; the synthesised piano's higher notes decay faster, as its model makes them
// (a recorded string's decay runs in two stages and is no such simple order).
TEST_F(AssetBundleTest, PianoSamplesDecayAndHigherNotesDecayFaster)
{
    std::map<std::pair<int, int>, double> decayRate; // dB per second by velocity layer and root
    for (const auto &r : map("s700.sfz")) {
        SCOPED_TRACE(r.sample);
        const auto pcm = readWav(samplerFolder() / r.sample);
        const auto x = channel(pcm, 0);
        const double rate = pcm.rate;
        const double early = 0.04;
        const double late = (r.loopMode == "loop_continuous" ? r.loopStart : double(x.size())) / rate - 0.03;
        const double drop = levelAt(x, early, rate) - levelAt(x, late, rate);
        EXPECT_GT(drop, 3.0);
        decayRate[{r.lowVelocity, r.root}] = drop / (late - early);
    }
    ASSERT_FALSE(decayRate.empty());
    if (recorded()) {
        return;
    }
    for (const auto &[layerAndRoot, dbPerSecond] : decayRate) {
        const auto [layer, root] = layerAndRoot;
        if (const auto higher = decayRate.find({layer, root + 12}); higher != decayRate.end()) {
            EXPECT_GT(higher->second, dbPerSecond) << "root " << root << ", velocities from " << layer;
        }
    }
}

/// The onset's level: the first quarter second over every channel, in dB.
double onsetLevel(const Pcm &pcm)
{
    const auto frames = static_cast<std::size_t>(0.25 * pcm.rate) * static_cast<std::size_t>(pcm.channels);
    double sum = 0;
    for (std::size_t i = 0; i < std::min(frames, pcm.values.size()); ++i) {
        const double v = pcm.values[i] / 32768.0;
        sum += v * v;
    }
    return 10.0 * std::log10(sum / static_cast<double>(frames));
}

// The recorded bundle. The sampler plays a sample at velocity / 127 of its level, so a note's
// loudness is the onset's level plus 20·log10(velocity / 127): the softest velocity of each layer
// must sound louder than the loudest of the layer below, and so loudness rises with velocity on
// every key. (The synthesised piano's two strikes are each scaled to a peak, not to a loudness.)
TEST_F(AssetBundleTest, LouderVelocitiesPlayLouderNotesAcrossTheLayers)
{
    if (!recorded()) {
        GTEST_SKIP() << "the synthesised piano's strikes are scaled to a peak";
    }
    std::map<int, std::vector<Region>> byRoot;
    for (const auto &r : map("s700.sfz")) {
        byRoot[r.root].push_back(r);
    }
    for (auto &[root, regions] : byRoot) {
        std::sort(regions.begin(), regions.end(),
                  [](auto &a, auto &b) { return a.lowVelocity < b.lowVelocity; });
        ASSERT_GE(regions.size(), 2u);
        for (std::size_t i = 1; i < regions.size(); ++i) {
            const auto &soft = regions[i - 1], &loud = regions[i];
            SCOPED_TRACE(soft.sample + " below " + loud.sample);
            const double top = onsetLevel(readWav(samplerFolder() / soft.sample)) +
                               20 * std::log10(std::max(soft.highVelocity, 1) / 127.0);
            const double bottom = onsetLevel(readWav(samplerFolder() / loud.sample)) +
                                  20 * std::log10(loud.lowVelocity / 127.0);
            EXPECT_GT(bottom, top);
        }
    }
}

// The recorded bundle: a stereo recording, its channels never the same. Identical channels give a
// side signal of exactly 0; 40 dB below the mid signal is far above 16-bit rounding.
TEST_F(AssetBundleTest, RecordedPianoSamplesAreStereo)
{
    if (!recorded()) {
        GTEST_SKIP() << "the synthesised piano is mono";
    }
    for (const auto &r : map("s700.sfz")) {
        SCOPED_TRACE(r.sample);
        const auto pcm = readWav(samplerFolder() / r.sample);
        ASSERT_EQ(pcm.channels, 2);
        double mid = 0, side = 0; // energies
        for (std::size_t i = 0; i + 1 < pcm.values.size(); i += 2) {
            const double left = pcm.values[i], right = pcm.values[i + 1];
            mid += (left + right) * (left + right);
            side += (left - right) * (left - right);
        }
        EXPECT_GT(10.0 * std::log10(side / mid), -40.0);
    }
}

// Either bundle.
TEST_F(AssetBundleTest, NoiseLayerSamplesFitItsLoop)
{
    constexpr std::size_t loopLength = 79380;
    for (const auto &entry : fs::directory_iterator(bundle_->resourcePath() / "Sounds" / "tessaly")) {
        SCOPED_TRACE(entry.path().filename().string());
        const auto pcm = readWav(entry.path());
        EXPECT_EQ(pcm.rate, 44100);
        for (int c = 0; c < pcm.channels; ++c) {
            const auto x = channel(pcm, c);
            ASSERT_GT(x.size(), loopLength); // the loop end is a frame of the file
            EXPECT_LT(std::abs(x[loopLength] - x[0]), 2.0f / 32768);
            EXPECT_GT(sxtest::peak(x), 0.05);
            EXPECT_LT(sxtest::peak(x), 1.0);
            // The event at the start stands well above the rest of the loop.
            const double event = sxtest::rms(std::span<const float>(x).subspan(0, 4410));
            const double rest = sxtest::rms(std::span<const float>(x).subspan(22050, 44100));
            EXPECT_GT(sxtest::decibels(event) - sxtest::decibels(rest), 20.0);
        }
    }
}

TEST_F(AssetBundleTest, FactoryBankReadsBackThroughThePresetsCode)
{
    const auto banks = PresetsManager::factoryBanks();
    ASSERT_TRUE(banks);
    ASSERT_EQ(banks->size(), 1u);
    const auto &bank = banks->front();
    EXPECT_GE(bank.presets.size(), 8u);

    // The strict reader takes the same file.
    const auto file = bundle_->resourcePath() / "PresetBanks" / "Factory.zk.bank.json";
    std::ifstream in(file);
    const auto strict = PresetBank::fromJSON(PresetJSON::parse(in));
    EXPECT_EQ(strict.presets.size(), bank.presets.size());

    static const std::set<std::string> keys = {
        "volumeControl", "tremoloRate", "tremoloDepth", "driftRate", "driftDepth",   "pianoVolume",
        "cs80Volume",    "noiseVolume", "toneFilter",   "release",   "tuningSemi",   "reverbEnable",
        "reverbSize",    "reverbMix",   "crushEnable",  "crushRate", "distortAmount"};
    std::set<std::string> names;
    std::map<std::string, float> largest; // each control's largest value over the bank
    for (const auto &preset : bank.presets) {
        SCOPED_TRACE(preset.name);
        EXPECT_TRUE(names.insert(preset.name).second) << "names are unique";
        std::set<std::string> identifiers;
        for (const auto &pair : preset.parameterValues) {
            ASSERT_EQ(pair.identifier().rfind("tessalyPiano", 0), 0u);
            const auto key = pair.identifier().substr(12);
            EXPECT_TRUE(keys.contains(key)) << key;
            identifiers.insert(key);
            EXPECT_GE(pair.value(), 0.0f);
            EXPECT_LE(pair.value(), 1.0f);
            largest[key] = std::max(largest[key], pair.value());
        }
        EXPECT_EQ(identifiers, keys);
    }
    // The bank shows the chain: some preset uses each of these stages.
    EXPECT_EQ(largest["reverbEnable"], 1.0f);
    EXPECT_EQ(largest["crushEnable"], 1.0f);
    EXPECT_GT(largest["tremoloDepth"], 0.3f);
    EXPECT_GT(largest["distortAmount"], 0.3f);
    EXPECT_GT(largest["toneFilter"], 0.3f);
    EXPECT_GT(largest["cs80Volume"], 0.5f);
}

} // namespace
