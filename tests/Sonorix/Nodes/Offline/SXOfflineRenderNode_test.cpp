// The offline render node: what it forwards to its unit, renders of its input in a running
// graph into a buffer and a file, and its logs when no unit comes.

#include "Sonorix/Nodes/Offline/SXOfflineRenderNode.hpp"

#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Nodes/Playback/Samplers/DiskStreamer/SXDiskStreamer.hpp"
#include "support/AudioFiles.hpp"
#include "support/TestSupport.hpp"
#include "tests/Sonorix/Nodes/Effects/EffectTestSupport.hpp"
#include "tests/Sonorix/Nodes/support/OwnUnitNodes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct OfflineRenderNode : sxtest::EffectGraph {
    sxtest::ScratchFolder scratch;
};

/// The message of the render's NSError, after checking its domain and code.
std::string failure(const std::function<void()> &render)
{
    try {
        render();
    } catch (const NSError &error) {
        EXPECT_EQ(error.domain(), SXOfflineRenderAudioUnit::errorDomain);
        EXPECT_EQ(error.code(), 1);
        return error.localizedDescription();
    }
    return "no error";
}

TEST_F(OfflineRenderNode, RefusesNothingToRenderAndARenderBeforeTheEngineRan)
{
    const auto node = SXOfflineRenderNode::make(source(sxtest::constant(0.5f)));
    ASSERT_TRUE(node->internalAU);
    EXPECT_EQ(failure([&] { node->renderToBuffer(0); }), "Can't render <= 0 seconds");
    EXPECT_EQ(failure([&] { node->renderToURL(scratch.path() / "zero.caf", -1); }), "Can't render <= 0 seconds");
    EXPECT_EQ(failure([&] { node->renderToBuffer(0.1); }),
              "Node needs to be connected and engine needs to be running");
}

TEST_F(OfflineRenderNode, RendersItsInputIntoABufferAndAnM4AFileAsAAC)
{
    const sxtest::Signal tone = sxtest::sine(441.0, 0.5);
    const auto node = SXOfflineRenderNode::make(source(tone));
    start(node);
    render(1); // the engine hands the unit its pull block
    node->setInternalRenderEnabled(false);
    EXPECT_FALSE(node->internalAU->internalRenderEnabled());
    EXPECT_EQ(sxtest::peakLevel(render(2)), 0.0f) << "the live output is silent";

    const auto buffer = node->renderToBuffer(1.5);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->frameLength(), 66150u);
    for (uint32_t c = 0; c < 2; ++c) {
        for (uint32_t i = 0; i < 66150; ++i) {
            ASSERT_EQ(buffer->floatChannelData()[c][i], tone(i, c)) << c << " " << i;
        }
    }

    const auto m4a = scratch.path() / "x.M4A";
    node->renderToURL(m4a, 0.5);
    {
        std::ifstream in(m4a, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.substr(4, 4), "ftyp") << "an MPEG-4 container";
        EXPECT_NE(bytes.find("mp4a"), std::string::npos) << "holding an AAC track";
    }
    AVAudioFile aac(forReading, m4a);
    EXPECT_NEAR(double(aac.length()), 22050.0, 2048.0);

    node->setInternalRenderEnabled(true);
    EXPECT_TRUE(node->internalRenderEnabled());
    EXPECT_GT(sxtest::peakLevel(render(2)), 0.4f) << "the input passes again";
}

TEST_F(OfflineRenderNode, LogsAUnitThatCannotBeMadeAndConnectsNothing)
{
    SXSettings::setEnableLogging(true);
    LogCapture log;
    const auto input = source(sxtest::constant(0.5f));
    const auto node = SXOfflineRenderNode::make<sxtest::UnitlessNode<SXOfflineRenderNode>>(input);
    EXPECT_FALSE(node->internalAU);
    EXPECT_TRUE(input->connectionPoints().empty()) << "the input is not connected";
    bool seen = false;
    for (const auto &message : log.messages()) {
        seen = seen || message.find("Error creating AVAudioUnit: ") != std::string::npos;
    }
    EXPECT_TRUE(seen);
}

// The node pulls its input faster than real time on the caller's thread, whatever the
// engine's mode: a disk streamer above it must wait for its reader as when the engine renders
// offline, not play what it has not read yet as silence.
TEST_F(OfflineRenderNode, ADiskStreamerAboveItGivesTheWholeFileWhileTheEngineRendersInRealTime)
{
    constexpr AVAudioFrameCount frames = 44100;
    const auto ramp = sxtest::stereoRamp(frames);
    const auto path = sxtest::writeAudioFile(scratch.path() / "ramp.wav", ramp);
    const auto streamer = SXDiskStreamer::make();
    const auto node = SXOfflineRenderNode::make(streamer);
    ASSERT_TRUE(node->internalAU);
    SXManager::setOutput(node);
    const AVAudioFormat format = SXSettings::audioFormat();
    ASSERT_EQ(format.sampleRate(), 44100.0);
    engine()->enableManualRenderingMode(AVAudioEngineManualRenderingMode::realtime, format, kCycle);
    engine()->start();
    auto live = AVAudioPCMBuffer::make(format, kCycle);
    ASSERT_EQ(engine()->manualRenderingBlock()(kCycle, live->mutableAudioBufferList(), nullptr),
              AVAudioEngineManualRenderingStatus::success); // the unit takes its pull block
    streamer->load(std::make_shared<SXAudioFile>(forReading, path));
    streamer->start();
    node->setInternalRenderEnabled(false);

    const auto buffer = node->renderToBuffer(1.0);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->frameLength(), frames);
    for (uint32_t c = 0; c < 2; ++c) {
        const std::vector<float> got(buffer->floatChannelData()[c], buffer->floatChannelData()[c] + frames);
        const auto silent = std::count(got.begin(), got.end(), 0.0f);
        EXPECT_EQ(silent, 0) << "frames of channel " << c << " that came out silent";
        EXPECT_EQ(got, ramp[c]) << "channel " << c;
    }
}

// Pulled faster than real time, a tap above the node whose block is slower than the pull
// is waited for, as when the engine renders offline: it takes every frame the node renders.
TEST_F(OfflineRenderNode, ASlowTapAboveItTakesEveryFrameWhileTheEngineRendersInRealTime)
{
    const auto input = source(sxtest::sine(441.0, 0.5));
    const auto node = SXOfflineRenderNode::make(input);
    ASSERT_TRUE(node->internalAU);
    SXManager::setOutput(node);
    const AVAudioFormat format = SXSettings::audioFormat();
    engine()->enableManualRenderingMode(AVAudioEngineManualRenderingMode::realtime, format, kCycle);
    engine()->start();
    auto live = AVAudioPCMBuffer::make(format, kCycle);
    ASSERT_EQ(engine()->manualRenderingBlock()(kCycle, live->mutableAudioBufferList(), nullptr),
              AVAudioEngineManualRenderingStatus::success);
    node->setInternalRenderEnabled(false);
    std::vector<float> tapped;
    input->avAudioUnitOrNode()->installTapOnBus(0, 512, std::nullopt, [&](const auto &buffer, const auto &) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tapped.insert(tapped.end(), buffer->floatChannelData()[0],
                      buffer->floatChannelData()[0] + buffer->frameLength());
    });

    const auto rendered = node->renderToBuffer(3.0); // four times what the tap's queue holds
    ASSERT_TRUE(rendered);
    ASSERT_TRUE(input->avAudioUnitOrNode()->waitForTapDeliveries());
    EXPECT_EQ(input->avAudioUnitOrNode()->tapDroppedFrames(0), 0u);
    input->avAudioUnitOrNode()->removeTapOnBus(0);
    const AVAudioFrameCount frames = rendered->frameLength();
    ASSERT_EQ(tapped.size(), frames) << "every frame, the last of them on the tap's removal";
    const std::vector<float> expected(rendered->floatChannelData()[0], rendered->floatChannelData()[0] + tapped.size());
    EXPECT_EQ(tapped, expected);
}

} // namespace
