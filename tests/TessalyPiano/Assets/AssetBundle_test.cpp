// The asset bundle the build writes: its layout, the sample maps the piano's loader reads, and the
// sound of the samples (pitch, decay, loops), measured from the files themselves.

#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/DataModel/PresetBank.hpp"
#include "TessalyPiano/DataModel/PresetsManager.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <wavpack/wavpack.h>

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

std::vector<short> readWav(const fs::path &file, int *sampleRate = nullptr)
{
    SF_INFO info{};
    SNDFILE *sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf) {
        ADD_FAILURE() << "cannot open " << file;
        return {};
    }
    EXPECT_EQ(info.channels, 1) << file;
    std::vector<short> values(static_cast<std::size_t>(info.frames * info.channels));
    sf_read_short(sf, values.data(), static_cast<sf_count_t>(values.size()));
    sf_close(sf);
    if (sampleRate) {
        *sampleRate = info.samplerate;
    }
    return values;
}

std::vector<int> readWavPack(const fs::path &file)
{
    char error[80] = {};
    WavpackContext *context = WavpackOpenFileInput(file.c_str(), error, OPEN_2CH_MAX, 0);
    if (!context) {
        ADD_FAILURE() << "cannot open " << file << ": " << error;
        return {};
    }
    EXPECT_EQ(WavpackGetBitsPerSample(context), 16);
    EXPECT_EQ(WavpackGetReducedChannels(context), 1);
    std::vector<int32_t> values(static_cast<std::size_t>(WavpackGetNumSamples64(context)));
    const auto unpacked = WavpackUnpackSamples(context, values.data(), static_cast<uint32_t>(values.size()));
    WavpackCloseFile(context);
    EXPECT_EQ(unpacked, values.size());
    return {values.begin(), values.end()};
}

std::vector<float> toFloat(const std::vector<short> &values)
{
    std::vector<float> out;
    out.reserve(values.size());
    for (short v : values) {
        out.push_back(static_cast<float>(v) / 32768.0f);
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
double measuredPitch(const std::vector<float> &x, double expected, double sampleRate)
{
    const std::size_t settle = 4096, window = 8192;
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
    return periods * sampleRate / (static_cast<double>(best) + shift);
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
        EXPECT_EQ(layers.size(), std::string(name) == "s700.sfz" ? 2u : 1u);
    }
}

TEST_F(AssetBundleTest, EverySampleExistsInBothFormsWithTheSameSamples)
{
    for (const auto *name : {"s700.sfz", "cs80.sfz"}) {
        for (const auto &r : map(name)) {
            SCOPED_TRACE(r.sample);
            const auto wav = samplerFolder() / r.sample;
            auto wv = wav;
            wv.replace_extension(".wv");
            ASSERT_TRUE(fs::exists(wav));
            ASSERT_TRUE(fs::exists(wv));
            int rate = 0;
            const auto pcm = readWav(wav, &rate);
            const auto packed = readWavPack(wv);
            EXPECT_EQ(rate, 44100);
            ASSERT_EQ(pcm.size(), packed.size());
            EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), packed.begin()));
        }
    }
}

TEST_F(AssetBundleTest, SustainedSamplesSoundAtTheirRootNotes)
{
    for (const auto *name : {"s700.sfz", "cs80.sfz"}) {
        for (const auto &r : map(name)) {
            SCOPED_TRACE(r.sample);
            int rate = 0;
            const auto x = toFloat(readWav(samplerFolder() / r.sample, &rate));
            const auto y = sustained(x, r, 4096 + 8192 + 4096);
            const double pitch = measuredPitch(y, noteFrequency(r.root), rate);
            ASSERT_GT(pitch, 0.0);
            EXPECT_NEAR(1200.0 * std::log2(pitch / noteFrequency(r.root)), 0.0, 5.0) << pitch << " Hz";
        }
    }
}

TEST_F(AssetBundleTest, LoopsLieInsideTheirSamplesAndJoinWithoutAClick)
{
    for (const auto *name : {"s700.sfz", "cs80.sfz"}) {
        for (const auto &r : map(name)) {
            SCOPED_TRACE(r.sample);
            EXPECT_EQ(r.loopMode, "loop_continuous");
            const auto x = toFloat(readWav(samplerFolder() / r.sample));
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
            // The loop holds the sound, not silence.
            const double loopLevel = sxtest::rms(std::span<const float>(x).subspan(start, end - start));
            EXPECT_GT(sxtest::decibels(loopLevel), -50.0);
            EXPECT_LT(sxtest::peak(x), 1.0);
        }
    }
}

TEST_F(AssetBundleTest, PianoSamplesDecayAndHigherNotesDecayFaster)
{
    const double rate = 44100;
    std::map<int, double> decayRate; // dB per second, hard strikes
    for (const auto &r : map("s700.sfz")) {
        SCOPED_TRACE(r.sample);
        const auto x = toFloat(readWav(samplerFolder() / r.sample));
        const double early = 0.04;
        const double late = r.loopStart / rate - 0.03;
        const double drop = levelAt(x, early, rate) - levelAt(x, late, rate);
        EXPECT_GT(drop, 3.0);
        if (r.lowVelocity > 0) {
            decayRate[r.root] = drop / (late - early);
        }
    }
    ASSERT_FALSE(decayRate.empty());
    for (const auto &[root, dbPerSecond] : decayRate) {
        if (const auto higher = decayRate.find(root + 12); higher != decayRate.end()) {
            EXPECT_GT(higher->second, dbPerSecond) << "root " << root;
        }
    }
}

TEST_F(AssetBundleTest, ActionNoisesFitTheNoiseLayersLoop)
{
    constexpr std::size_t loopLength = 79380;
    for (const auto &entry : fs::directory_iterator(bundle_->resourcePath() / "Sounds" / "tessaly")) {
        SCOPED_TRACE(entry.path().filename().string());
        const auto x = toFloat(readWav(entry.path()));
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
