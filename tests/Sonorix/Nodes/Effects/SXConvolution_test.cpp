// The convolution reverb: the response it reads, the sound it makes of it, and the safe
// pass-through where it has nothing usable to convolve with.

#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/ExtAudioFile.hpp"
#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"
#include "Sonorix/Nodes/Effects/SXConvolution.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SamplerTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using sxtest::Channels;

/// A decaying, sign-changing response: every sample tells where it came from.
std::vector<float> response(std::size_t frames)
{
    // Sample 0 is exactly 1, the sign changes about every 10 samples, and after 1000 frames the
    // envelope is still about 0.007. Scaled by 0.05 that stays well above the tolerances used
    // below, so a missing tail would be noticed.
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = float(std::exp(-double(i) / 200.0) * std::cos(0.3 * double(i)));
    }
    return samples;
}

struct ConvolutionTest : sxtest::EffectGraph {
    // The file layer's test state (armed failures, recorded read requests) is shared between
    // tests, so it is reset on both sides: nothing leaks in from an earlier test or out to a later
    // one.
    ConvolutionTest() { ExtAudioFileTesting::reset(); }
    ~ConvolutionTest() override { ExtAudioFileTesting::reset(); }

    // The number of inner vectors decides the channel count of the file. The default rate equals
    // the engine's, so the response keeps its frame count unless a test asks for another rate.
    std::filesystem::path file(const std::string &name, const Channels &channels, double rate = 44100)
    {
        const auto path = folder.path() / name;
        samplertest::writeAudioFile(path, channels, rate);
        return path;
    }
    static SXConvolutionDSP &kernelOf(const SXConvolution &node)
    {
        // The cast is unchecked and relies on the convolution node's unit always holding this
        // kernel type. The reference is good only as long as the node's unit keeps that kernel.
        return *static_cast<SXConvolutionDSP *>(node.internalAU()->kernel());
    }
    /// An impulse through the kernel: the output of every channel.
    static Channels impulseThrough(SXConvolutionDSP &kernel, uint32_t channels, uint32_t frames)
    {
        return sxtest::EventKernelRunner().run(kernel, sxtest::makeChannels(sxtest::impulse(), channels, frames));
    }

    sxtest::ScratchFolder folder;
};

// After one partition of latency, the output is the response scaled by 0.05, on every channel.
TEST_F(ConvolutionTest, AnImpulseGivesAFifthOfATenthOfTheResponseAfterOnePartition)
{
    const auto ir = response(1000);
    auto node = SXConvolution::make(nullptr, file("ir.wav", {ir}), 256);
    ASSERT_TRUE(node->isStarted());
    SXConvolutionDSP &kernel = kernelOf(*node);
    // Without an engine the kernel passes its input through, so the sample checks below would fail
    // without telling why; the assertion stops here first.
    ASSERT_TRUE(kernel.hasEngine());
    EXPECT_EQ(kernel.tableSize(), 1000u);
    const Channels out = impulseThrough(kernel, 2, 2048);
    for (uint32_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        for (std::size_t i = 0; i < 256; ++i) {
            ASSERT_NEAR(out[c][i], 0.0f, 1e-6) << i;
        }
        // The impulse enters at frame 0 and `ir[0]` is 1, so frame 256 should read 0.05. The
        // response ends at frame 1256, well inside the 2048 rendered.
        for (std::size_t i = 0; i < ir.size(); ++i) {
            ASSERT_NEAR(out[c][256 + i], 0.05 * ir[i], 2e-6) << i;
        }
    }

    kernel.stop();
    const Channels in = sxtest::makeChannels(sxtest::sine(441, 0.5), 2, 512);
    EXPECT_EQ(sxtest::EventKernelRunner().run(kernel, in), in) << "stopped: through and unscaled";
}

TEST_F(ConvolutionTest, MonoAndStereoFilesLoadAsOneChannelOfTheMean)
{
    auto mono = SXConvolution::make(nullptr, file("mono.wav", {response(600)}), 128);
    // The table counts frames and not samples: the stereo file below also gives 600, not 1200.
    EXPECT_EQ(kernelOf(*mono).tableSize(), 600u);

    const auto left = response(600);
    // A silent right channel makes the mean half of the left, so the first output after the
    // latency is 0.05 · 0.5 · 1 = 0.025. Summing the channels, or taking just the left, would give
    // 0.05.
    std::vector<float> right(600, 0.0f);
    auto stereo = SXConvolution::make(nullptr, file("stereo.wav", {left, right}), 128);
    SXConvolutionDSP &kernel = kernelOf(*stereo);
    EXPECT_EQ(kernel.tableSize(), 600u);
    const Channels out = impulseThrough(kernel, 1, 1024);
    for (std::size_t i = 0; i < 600; ++i) {
        ASSERT_NEAR(out[0][128 + i], 0.05 * 0.5 * left[i], 2e-6) << i;
    }
}

// One way of leaving the node without an engine. `prepare` gets the running fixture so that it can
// write files into its folder or arm a failure, and `logged` is matched as a part of the message.
struct RefusedCase {
    std::string label;
    std::function<std::filesystem::path(ConvolutionTest &)> prepare;
    // Kept at 64 bits so that a value such as 2^33 can be passed. Its low 32 bits are all zero, so
    // a narrowing before the range check would turn it into 0.
    int64_t partition;
    std::string logged; // empty: nothing logged
};

// Whatever stops the response or the engine, the node passes its input through unscaled.
TEST_F(ConvolutionTest, WithoutAUsableResponseOrPartitionTheInputPassesUnscaled)
{
    // Without logging switched on the capture would stay empty and the rows that expect a message
    // would fail.
    SXSettings::setEnableLogging(true);
    const std::vector<RefusedCase> cases{
        {"missing file", [](auto &t) { return t.folder.path() / "none.wav"; }, 256,
         "ExtAudioFileOpenURL FAILED, Error = -43"},
        {"three channels", [](auto &t) { return t.file("three.wav", Channels(3, response(100))); }, 256,
         "Unsupported Format, channel count is greater than stereo"},
        {"not audio",
         [](auto &t) {
             const auto path = t.folder.path() / "text.wav";
             // The temporary stream is destroyed at the end of this statement, which flushes and
             // closes the file before its path is handed on.
             std::ofstream(path) << "not a sound";
             return path;
         },
         256, "ExtAudioFileOpenURL FAILED, Error = " + std::to_string(kAudioFileInvalidFileError)},
        {"failed read",
         [](auto &t) {
             // Only reads are made to fail, so the file can still be written on the next line and
             // the node still opens it; the error comes up when the frames are fetched.
             ExtAudioFileTesting::fail(ExtAudioFileTesting::Operation::read, -39);
             return t.file("ok.wav", {response(100)});
         },
         256, "Error = -39"},
        {"empty file",
         [](auto &t) {
             const auto path = t.folder.path() / "empty.wav";
             // A mono 32-bit float format: one channel of 4 bytes makes a frame, and one frame a
             // packet. Creating and disposing of the file without a write leaves a valid header
             // and no frames, so opening succeeds and no error is logged.
             AudioStreamBasicDescription format;
             format.mSampleRate = 44100;
             format.mFormatID = kAudioFormatLinearPCM;
             format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
             format.mBytesPerPacket = format.mBytesPerFrame = 4;
             format.mFramesPerPacket = format.mChannelsPerFrame = 1;
             format.mBitsPerChannel = 32;
             ExtAudioFileRef written = nullptr;
             EXPECT_EQ(ExtAudioFileCreateWithURL(path, kAudioFileWAVEType, &format, nullptr, 0, &written),
                       noErr);
             ExtAudioFileDispose(written);
             return path;
         },
         256, ""},
        {"partition not a power of two", [](auto &t) { return t.file("ok2.wav", {response(100)}); }, 100, ""},
        {"partition below 4", [](auto &t) { return t.file("ok3.wav", {response(100)}); }, 2, ""},
        {"partition beyond 32 bits", [](auto &t) { return t.file("ok4.wav", {response(100)}); },
         int64_t(1) << 33, ""},
    };
    const Channels in = sxtest::makeChannels(sxtest::sine(441, 0.5), 2, 1024);
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Runs before the log capture begins, so messages from preparing the file cannot be
        // counted as the node's own.
        const auto path = c.prepare(*this);
        LogCapture log;
        auto node = SXConvolution::make(nullptr, path, c.partition);
        // The node counts as started even here, so the unchanged output below comes from the
        // missing engine and not from a stopped node.
        EXPECT_TRUE(node->isStarted());
        SXConvolutionDSP &kernel = kernelOf(*node);
        EXPECT_FALSE(kernel.hasEngine());
        EXPECT_EQ(sxtest::EventKernelRunner().run(kernel, in), in);
        const auto messages = log.messages();
        if (c.logged.empty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            // Asserted, not just expected, because the next line reads the first message.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(c.logged), std::string::npos) << messages[0];
        }
        EXPECT_EQ(ExtAudioFileTesting::openFiles(), 0u) << "the file is closed again";
    }
}

// At an engine rate above the file's, the response has more frames than the file counts: all
// of them are asked for and kept.
TEST_F(ConvolutionTest, AResponseOfALowerRateIsReadWhole)
{
    const auto path = file("slow.wav", {response(1000)}, 22050);
    auto node = SXConvolution::make(nullptr, path, 256);
    // 1000 frames at 22050 Hz last as long as 2000 at 44100 Hz, and they are requested in one
    // read. Asking for the file's own count would cut the response in half.
    EXPECT_EQ(ExtAudioFileTesting::readRequests(), std::vector<std::uint32_t>{2000});
    const uint32_t kept = kernelOf(*node).tableSize();
    // Rate conversion may deliver slightly fewer frames than requested, so up to two missing are
    // accepted.
    EXPECT_GE(kept, 1998u);
    EXPECT_LE(kept, 2000u);
}

// Deallocation releases the convolvers; the next allocation makes them again from what the
// kernel kept, so a re-allocated unit convolves as before.
TEST_F(ConvolutionTest, AReallocatedUnitConvolvesAgain)
{
    const auto ir = response(500);
    auto node = SXConvolution::make(nullptr, file("ir.wav", {ir}), 128);
    auto unit = node->internalAU();
    // `make` alone already leaves a usable engine, as the impulse test shows; allocating here
    // gives the deallocation an allocated unit to release.
    unit->allocateRenderResources();
    unit->deallocateRenderResources();
    EXPECT_FALSE(kernelOf(*node).hasEngine());
    unit->allocateRenderResources();
    ASSERT_TRUE(kernelOf(*node).hasEngine());
    // Read on the second channel, so remaking the convolver of the first channel alone would not
    // be enough.
    const Channels out = impulseThrough(kernelOf(*node), 2, 1024);
    for (std::size_t i = 0; i < ir.size(); ++i) {
        ASSERT_NEAR(out[1][128 + i], 0.05 * ir[i], 2e-6) << i;
    }
}

} // namespace

namespace {

// A later response changes nothing until the engine is made again, and then replaces the first.
TEST(SXConvolutionDSP, ALaterResponseWaitsForTheNextEngine)
{
    auto kernel = createConvolutionDSP(1, 44100);
    auto first = response(300);
    std::vector<float> second(300, 0.0f);
    second[10] = 1.0f;
    // Partition length and table must both be set before `initConvolutionEngine`, which builds the
    // convolvers from what the kernel holds at that moment.
    kernel->setPartitionLength(64);
    kernel->setUpTable(first.data(), uint32_t(first.size()));
    kernel->initConvolutionEngine();
    // The second response is a single 1 at sample 10, which amounts to a delay of 10 samples and
    // is easy to tell from the first.
    kernel->setUpTable(second.data(), uint32_t(second.size()));
    first.assign(first.size(), 0.0f); // the kernel keeps its own copy
    auto &convolution = static_cast<SXConvolutionDSP &>(*kernel);
    const Channels before =
        sxtest::EventKernelRunner().run(convolution, sxtest::makeChannels(sxtest::impulse(), 1, 512));
    // Computed afresh because `first` has been overwritten with zeros.
    const auto expected = response(300);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_NEAR(before[0][64 + i], 0.05 * expected[i], 2e-6) << i;
    }
    // The first response ended at frame 64 + 300 = 364 of the 512 rendered, so its whole tail was
    // heard before the engine is replaced.
    kernel->initConvolutionEngine();
    const Channels after =
        sxtest::EventKernelRunner().run(convolution, sxtest::makeChannels(sxtest::impulse(), 1, 512));
    // The new response puts its 0.05 at frame 74. The old one would give 0.05 at frame 64, so the
    // zero expected there shows that it was replaced and not added to.
    EXPECT_NEAR(after[0][64 + 10], 0.05, 1e-6);
    EXPECT_NEAR(after[0][64], 0.0, 1e-6);
}

} // namespace
