// WavPack sample files: written here with the library's encoder, read by the kernel's loader.

#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerDSP.hpp"

#include "SamplerTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <bit>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace samplertest;

namespace {

// The factory's result is held as a void pointer, which cannot be deleted as it stands. It is cast
// to SXDSPBase here, the same first step that Loaded::kernel() takes before it goes down to
// SXSamplerDSP.
struct KernelDeleter {
    void operator()(void *kernel) const { delete static_cast<SXDSPBase *>(kernel); }
};

struct Loaded {
    std::unique_ptr<void, KernelDeleter> dsp{createSXSamplerDSP(2, 44100)};
    SXSamplerDSP &kernel() const { return *static_cast<SXSamplerDSP *>(static_cast<SXDSPBase *>(dsp.get())); }
    const SonorixCore::SampleBuffer *sample() const { return kernel().lookupSample(60, 100); }
};

// Loads one file over the whole keyboard and then builds the key map, in that order, so that the
// map is made from the sample just loaded. A failed load takes the same path and returns a kernel
// with no samples. The descriptor only borrows the path's characters, which outlive the call.
Loaded load(const std::filesystem::path &path)
{
    Loaded loaded;
    SXSampleFileDescriptor file{wholeKeyboard(60, 261.6f, false), path.c_str()};
    doSXSamplerLoadCompressedFile(loaded.dsp.get(), &file);
    doSXSamplerBuildKeyMap(loaded.dsp.get());
    return loaded;
}

// The expected value is the integer over 2^(bits - 1): 16384 / 32768, 4194304 / 8388608 and 64 /
// 128 all give 0.5. These fractions are exact in a float, so the test can compare with EXPECT_EQ.
struct ScalingCase {
    const char *name;
    int bits;
    std::int32_t value;
    float expected;
};

class CompressedScaling : public ::testing::TestWithParam<ScalingCase> {};

TEST_P(CompressedScaling, IntegersBecomeFractionsOfFullScale)
{
    const ScalingCase c = GetParam();
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "tone.wv";
    // The file's rate of 48000 differs from the kernel's 44100, so the rate check below shows that
    // the sample keeps the file's own.
    writeWavPack(path, {c.value, -c.value, 0, c.value}, 1, c.bits, 48000);
    const Loaded loaded = load(path);
    const auto *sample = loaded.sample();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->channelCount, 1);
    EXPECT_EQ(sample->sampleCount, 4);
    EXPECT_EQ(sample->sampleRate, 48000.0f);
    EXPECT_EQ(sample->frame(0, 0), c.expected);
    EXPECT_EQ(sample->frame(0, 1), -c.expected);
    EXPECT_EQ(sample->frame(0, 2), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Depths, CompressedScaling,
                         ::testing::Values(ScalingCase{"sixteenBit", 16, 16384, 0.5f},
                                           ScalingCase{"sixteenBitQuarter", 16, 8192, 0.25f},
                                           ScalingCase{"twentyFourBit", 24, 4194304, 0.5f},
                                           ScalingCase{"eightBit", 8, 64, 0.5f}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SXSamplerCompressedFile, StereoFramesArriveAsTwoChannels)
{
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "stereo.wv";
    std::vector<std::int32_t> frames;
    // The two channels differ in sign and slope, so swapped or merged channels cannot pass. The
    // lowest value, -2 * 999 = -1998, fits in 16 bits.
    for (int i = 0; i < 1000; ++i) {
        frames.push_back(i);      // left rises
        frames.push_back(-2 * i); // right falls twice as fast
    }
    writeWavPack(path, frames, 2, 16, 44100);
    const Loaded loaded = load(path);
    const auto *sample = loaded.sample();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->channelCount, 2);
    EXPECT_EQ(sample->sampleCount, 1000);
    for (int i : {0, 1, 500, 999}) {
        EXPECT_EQ(sample->frame(0, i), float(i) / 32768.0f) << i;
        EXPECT_EQ(sample->frame(1, i), float(-2 * i) / 32768.0f) << i;
    }
}

TEST(SXSamplerCompressedFile, FloatFilesAreTakenAsTheyAre)
{
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "float.wv";
    // The writer takes 32-bit integers, so the floats go in as their bit patterns, and the last
    // argument marks them as floats. A loader that scaled them as integers would not give 0.75
    // back.
    writeWavPack(path, {std::bit_cast<std::int32_t>(0.75f), std::bit_cast<std::int32_t>(-0.125f)}, 1, 32,
                 44100, true);
    const Loaded loaded = load(path);
    const auto *sample = loaded.sample();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->frame(0, 0), 0.75f);
    EXPECT_EQ(sample->frame(0, 1), -0.125f);
}

TEST(SXSamplerCompressedFile, FailedOpenIsReportedOnStandardOutputAndLoadsNothing)
{
    sxtest::ScratchFolder folder;
    const auto missing = folder.path() / "missing.wv";
    const auto garbage = folder.path() / "garbage.wv";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is loaded.
    std::ofstream(garbage) << "not a compressed sample";
    for (const auto &path : {missing, garbage}) {
        testing::internal::CaptureStdout();
        const Loaded loaded = load(path);
        const std::string text = testing::internal::GetCapturedStdout();
        const std::string opening = "Wavpack error loading " + path.string() + ": ";
        EXPECT_EQ(text.substr(0, opening.size()), opening) << text;
        // The extra 1 is the closing newline: an opening followed by the newline alone would fail.
        EXPECT_GT(text.size(), opening.size() + 1) << "WavPack's reason follows";
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(loaded.kernel().loadedSampleCount(), 0u);
    }
}

} // namespace
