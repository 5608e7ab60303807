// The phase-locked vocoder node and its unit: the tree, the values it sends, the file it
// reads as one channel at the engine's rate on every start, each way the read can fail, and
// an octave up through a running graph.

#include "Sonorix/Nodes/Playback/PhaseLockedVocoder/SXPhaseLockedVocoder.hpp"

#include "Platform/AudioToolbox/ExtAudioFile.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Nodes/Playback/PhaseLockedVocoder/SXPhaseLockedVocoderDSP.hpp"
#include "support/AudioFiles.hpp"
#include "support/TestSupport.hpp"
#include "support/UnitRendering.hpp"
#include "tests/Sonorix/Nodes/Effects/EffectTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace {

using ExtAudioFileTesting::Operation;

// Each test gets a fresh fixture, so the request counts and injected errors of the ExtAudioFile
// test layer start empty. Logging is switched on because the failure test compares what the node
// writes to the log.
struct VocoderNode : sxtest::EffectGraph {
    VocoderNode()
    {
        SXSettings::setEnableLogging(true);
        ExtAudioFileTesting::reset();
    }
    // Clears a failure that was armed but not used up, which could otherwise hit the file reads of
    // the next test.
    ~VocoderNode() override { ExtAudioFileTesting::reset(); }

    /// A sine of `frames` frames in every channel, at the file's rate.
    std::shared_ptr<AVAudioFile> sineFile(const std::string &name, uint32_t channels, double rate = 44100.0,
                                          uint32_t frames = 44100, double hertz = 440.0)
    {
        std::vector<float> samples(frames);
        for (uint32_t i = 0; i < frames; ++i) {
            // The phase advances by the file's own rate, so the tone keeps its pitch whatever
            // `rate` is: 440 Hz at 44,100 Hz takes about 100.2 frames a cycle, at 22,050 Hz about
            // 50.1.
            samples[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * hertz * double(i) / rate));
        }
        // The same samples go into each channel, so bringing the channels down to one still leaves
        // a pure tone.
        const auto path = sxtest::writeAudioFile(
            scratch.path() / name, std::vector<std::vector<float>>(channels, samples), rate);
        return std::make_shared<AVAudioFile>(forReading, path);
    }
    // The cast is unchecked and relies on the node's unit having been made with this kernel type.
    // The reference is good for as long as the node keeps its unit.
    static SXPhaseLockedVocoderDSP &kernelOf(const SXPhaseLockedVocoder &node)
    {
        return *static_cast<SXPhaseLockedVocoderDSP *>(node.internalAU->dsp());
    }

    // Must outlive the reads, not just the making of the node: each start opens the file on disk
    // again.
    sxtest::ScratchFolder scratch;
};

TEST_F(VocoderNode, TheUnitPublishesThreeRampableParameters)
{
    // Position, amplitude and pitch ratio get three different values, so two of them swapped on
    // the way to the tree would show up.
    const auto node = SXPhaseLockedVocoder::make(sineFile("a.wav", 1), 0.5, 0.75, 1.5);
    ASSERT_TRUE(node->internalAU);
    EXPECT_TRUE(node->internalAU->canProcessInPlace());
    sxtest::renderCycle(*node->internalAU, 64, 0); // the kernel takes the values sent
    sxtest::expectTree(*node->internalAU->parameterTree(),
                       {{"position", "Position", 0, 0, 1000, AudioUnitParameterUnit::Generic, sxtest::kRampableFlags, 0.5f},
                        {"amplitude", "Amplitude", 1, 0, 1, AudioUnitParameterUnit::Generic, sxtest::kRampableFlags, 0.75f},
                        {"pitchRatio", "Pitch Ratio", 2, 0, 1000, AudioUnitParameterUnit::Generic, sxtest::kRampableFlags,
                         1.5f}});
    // 0.5, 0.75 and 1.5 are exact in binary, so they survive a trip through float and can be
    // compared without a tolerance.
    EXPECT_EQ(node->internalAU->position, 0.5);
    EXPECT_EQ(node->internalAU->amplitude, 0.75);
    EXPECT_EQ(node->internalAU->pitchRatio, 1.5);
    EXPECT_TRUE(node->positionParameter && node->amplitudeParameter && node->pitchRatioParameter);
}

TEST_F(VocoderNode, SendsChangedValuesOnlyAndTheRampDurationAtAddressThree)
{
    const auto node = SXPhaseLockedVocoder::make(sineFile("a.wav", 1));
    auto &kernel = kernelOf(*node);
    auto &unit = *node->internalAU;
    ASSERT_TRUE(unit.isSetUp()) << "the unit makes its kernel ready";
    node->setPitchRatio(2);
    sxtest::renderCycle(unit, 64, 0);
    EXPECT_EQ(kernel.getParameter(SXPhaseLockedVocoderDSP::pitchRatio), 2.0f);
    EXPECT_FLOAT_EQ(node->pitchRatioParameter->value(), 2.0f) << "through the parameter";
    // Changes the kernel behind the node's back. The node still remembers 2, so if setting 2 again
    // sent anything, the kernel would drop from 5 back to 2 in the next cycle.
    kernel.setParameter(SXPhaseLockedVocoderDSP::pitchRatio, 5.0f, true);
    node->setPitchRatio(2);
    sxtest::renderCycle(unit, 64, 64);
    EXPECT_EQ(kernel.getParameter(SXPhaseLockedVocoderDSP::pitchRatio), 5.0f) << "unchanged: nothing sent";

    node->setRampDuration(0.5);
    EXPECT_EQ(node->rampDuration(), 0.5);
    EXPECT_EQ(node->internalAU->rampDuration, 0.5);
    EXPECT_NEAR(kernel.getParameter(SXPhaseLockedVocoderDSP::rampDuration), 0.5f, 1e-4f);
}

TEST_F(VocoderNode, ReadsTheWholeFileAsOneChannelOnEveryStart)
{
    const auto stereo = SXPhaseLockedVocoder::make(sineFile("stereo.wav", 2));
    stereo->start();
    EXPECT_TRUE(stereo->isStarted());
    // One table point per frame: two channels of 44,100 frames give 44,100 points, not 88,200.
    EXPECT_EQ(kernelOf(*stereo).tableSize(), 44100u);
    // The count so far is the baseline. A second start that reused the table in memory would leave
    // it unchanged and fail the strict comparison below.
    const std::size_t firstReads = ExtAudioFileTesting::readRequests().size();
    EXPECT_GT(firstReads, 0u);
    stereo->start();
    EXPECT_GT(ExtAudioFileTesting::readRequests().size(), firstReads) << "read again";
    EXPECT_EQ(ExtAudioFileTesting::openFiles(), 0u) << "the file is closed after each read";
    stereo->stop();
    EXPECT_FALSE(stereo->isStarted());

    // 22,050 frames at 22,050 Hz last one second, which is 44,100 frames once converted. Without
    // the conversion the table would have 22,050 points and play an octave too high.
    const auto half = SXPhaseLockedVocoder::make(sineFile("half.wav", 1, 22050.0, 22050));
    half->start();
    EXPECT_EQ(kernelOf(*half).tableSize(), 44100u) << "a second at 22,050 Hz is a second at the engine's rate";
}

TEST_F(VocoderNode, AReadThatFailsIsLoggedAndLeavesTheKernelAsItWas)
{
    // `arrange` arms one failure just before the start; `message` is the part of the log line to
    // look for, since the full line may carry more around it.
    struct Case {
        std::string what;
        std::function<void()> arrange;
        std::string message; // empty: nothing logged
    };
    // The error codes differ from step to step, so a matching message also proves which call
    // failed. File format and file length are both read through getProperty; the extra argument 1
    // in the length case lets the first of these calls succeed and fails the second.
    const std::vector<Case> cases = {
        {"open", [] { ExtAudioFileTesting::fail(Operation::open, -43); }, "ExtAudioFileOpenURL FAILED, Error = -43"},
        {"no file", [] { ExtAudioFileTesting::yieldNoFile(Operation::open); }, ""},
        {"data format", [] { ExtAudioFileTesting::fail(Operation::getProperty, -50); },
         "ExtAudioFileGetProperty(kExtAudioFileProperty_FileDataFormat) FAILED, Error = -50"},
        {"client format", [] { ExtAudioFileTesting::fail(Operation::setProperty, -51); },
         "ExtAudioFileSetProperty(kExtAudioFileProperty_ClientDataFormat) FAILED, Error = -51"},
        {"length", [] { ExtAudioFileTesting::fail(Operation::getProperty, -52, 1); },
         "ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = -52"},
        {"read", [] { ExtAudioFileTesting::fail(Operation::read, -53); }, "Error = -53"},
    };
    // Written before any failure is armed, so the writing itself is not disturbed. Its 4,410
    // frames differ from the 4,096 expected below, so a table handed over by mistake would be
    // noticed.
    const auto file = sineFile("a.wav", 1, 44100.0, 4410);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExtAudioFileTesting::reset();
        const auto node = SXPhaseLockedVocoder::make(file);
        node->stop();
        // Capturing begins after the node is made and stopped, so the count below covers the
        // failed start and nothing earlier.
        LogCapture log;
        c.arrange();
        node->start();
        EXPECT_FALSE(node->isStarted());
        EXPECT_EQ(kernelOf(*node).tableSize(), 4096u) << "no table handed over";
        EXPECT_EQ(ExtAudioFileTesting::openFiles(), 0u);
        const auto messages = log.messages();
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            // An ASSERT, because the next line indexes the first message and must not run on an
            // empty list.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
        }
    }

    // Three channels fail without an injected error: the node itself refuses the format, logs
    // once, and leaves the 4,096-point table in place although the file holds 44,100 frames.
    const auto node = SXPhaseLockedVocoder::make(sineFile("three.wav", 3));
    node->stop();
    LogCapture log;
    node->start();
    EXPECT_FALSE(node->isStarted());
    EXPECT_EQ(kernelOf(*node).tableSize(), 4096u);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("Unsupported Format, channel count is greater than stereo"), std::string::npos);
}

TEST_F(VocoderNode, APitchRatioOfTwoPlaysA440HzFileAt880Hz)
{
    const auto node = SXPhaseLockedVocoder::make(sineFile("a440.wav", 1, 44100.0, 88200), 0.5, 1, 2);
    // Two different starts: this one sets the graph running with the node in it, the next one
    // makes the node read its file and begin to sound.
    start(node);
    node->start();
    const auto out = render(48);
    for (const auto &channel : out) {
        // The first 8,192 frames are left out, so the onset does not blur the spectrum.
        const std::span<const float> steady = std::span<const float>(channel).subspan(8192);
        // A factor of 5 puts the octave at least 14 dB above the file's own pitch. A kernel that
        // ignored the ratio would have its peak at 440 Hz and fail.
        EXPECT_GT(sxtest::magnitudeAt(steady, 880.0, 44100.0), 5.0 * sxtest::magnitudeAt(steady, 440.0, 44100.0));
        // The ratio above says nothing about loudness and would also hold for a barely audible
        // output.
        EXPECT_GT(sxtest::rms(steady), 0.05);
    }
}

} // namespace
