#include "Platform/AVFoundation/AVAudioPlayerNode.hpp"
#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioSettings.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

const AVAudioFormat kOut(48000.0, 2);

// A buffer whose frame n holds the value base + n on every channel: where a rendered sample
// came from reads off directly.
std::shared_ptr<AVAudioPCMBuffer> ramp(AVAudioFrameCount frames, float base, double rate = 48000.0,
                                       std::uint32_t channels = 1)
{
    auto buffer = AVAudioPCMBuffer::make(AVAudioFormat(rate, channels), frames);
    buffer->setFrameLength(frames);
    for (std::uint32_t c = 0; c < channels; ++c) {
        for (AVAudioFrameCount i = 0; i < frames; ++i) {
            buffer->floatChannelData()[c][i] = base + float(i);
        }
    }
    return buffer;
}

// An offline engine with a player feeding the output directly.
struct Rig {
    std::shared_ptr<AVAudioEngine> engine = AVAudioEngine::make();
    std::shared_ptr<AVAudioPlayerNode> player = AVAudioPlayerNode::make();
    std::shared_ptr<AVAudioPCMBuffer> out = AVAudioPCMBuffer::make(kOut, 4096);

    Rig()
    {
        engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, kOut, 4096);
        engine->attach(player);
        engine->connect(player, engine->mainMixerNode(), kOut);
        engine->start();
    }
    /// Frames of channel 0.
    std::vector<float> render(AVAudioFrameCount frames)
    {
        engine->renderOffline(frames, *out);
        const float *l = out->floatChannelData()[0];
        return {l, l + frames};
    }
};

TEST(AVAudioPlayerNode, PlaysItemsInOrderAtTheirPlayerTimes)
{
    Rig rig;
    rig.player->scheduleBuffer(ramp(100, 1000.0f));
    // Sample time alone: the player's timeline, 0 = where playback started.
    rig.player->scheduleBuffer(ramp(50, 2000.0f), AVAudioTime(300, 48000.0), AVAudioPlayerNodeBufferOptions::none,
                               AVAudioPlayerNodeCompletionCallbackType::dataRendered, {});
    rig.render(64); // before play: silence, and no time passes on the player
    rig.player->play();
    const auto s = rig.render(512);
    EXPECT_FLOAT_EQ(s[0], 1000.0f);
    EXPECT_FLOAT_EQ(s[99], 1099.0f);
    EXPECT_FLOAT_EQ(s[100], 0.0f);
    EXPECT_FLOAT_EQ(s[299], 0.0f);
    EXPECT_FLOAT_EQ(s[300], 2000.0f);
    EXPECT_FLOAT_EQ(s[349], 2049.0f);
    EXPECT_FLOAT_EQ(s[350], 0.0f);
}

TEST(AVAudioPlayerNode, LoopsUntilInterruptedAtTheLoopsEnd)
{
    Rig rig;
    std::atomic<int> loopDone{0};
    rig.player->scheduleBuffer(ramp(10, 100.0f), std::nullopt, AVAudioPlayerNodeBufferOptions::loops,
                               AVAudioPlayerNodeCompletionCallbackType::dataRendered,
                               [&](auto) { ++loopDone; });
    rig.player->play();
    auto s = rig.render(25);
    EXPECT_FLOAT_EQ(s[10], 100.0f);
    EXPECT_FLOAT_EQ(s[24], 104.0f);
    // At loop end: the pass in progress ends (frames 25…29), then the new buffer.
    rig.player->scheduleBuffer(ramp(5, 500.0f), std::nullopt, AVAudioPlayerNodeBufferOptions::interruptsAtLoop,
                               AVAudioPlayerNodeCompletionCallbackType::dataRendered, {});
    s = rig.render(20);
    EXPECT_FLOAT_EQ(s[4], 109.0f);
    EXPECT_FLOAT_EQ(s[5], 500.0f);
    EXPECT_FLOAT_EQ(s[9], 504.0f);
    EXPECT_FLOAT_EQ(s[10], 0.0f);
    ASSERT_TRUE(rig.player->waitForCompletions());
    EXPECT_EQ(loopDone.load(), 1);
}

TEST(AVAudioPlayerNode, InterruptDropsAndCompletesAtOnce)
{
    Rig rig;
    std::vector<int> order;
    rig.player->scheduleBuffer(ramp(1000, 100.0f), [&](auto) { order.push_back(1); });
    rig.player->play();
    auto s = rig.render(10);
    EXPECT_FLOAT_EQ(s[9], 109.0f);
    rig.player->scheduleBuffer(ramp(20, 700.0f), std::nullopt, AVAudioPlayerNodeBufferOptions::interrupts,
                               AVAudioPlayerNodeCompletionCallbackType::dataRendered, [&](auto) { order.push_back(2); });
    rig.player->completionQueue().sync([] {});
    EXPECT_EQ(order, std::vector<int>{1}); // dropped: completed before anything rendered
    s = rig.render(30);
    EXPECT_FLOAT_EQ(s[0], 700.0f);
    EXPECT_FLOAT_EQ(s[19], 719.0f);
    EXPECT_FLOAT_EQ(s[20], 0.0f);
    ASSERT_TRUE(rig.player->waitForCompletions());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(AVAudioPlayerNode, PauseKeepsPlaceStopDropsEverything)
{
    Rig rig;
    std::atomic<int> completed{0};
    rig.player->scheduleBuffer(ramp(100, 0.0f), [&](auto) { ++completed; });
    rig.player->play();
    rig.render(30);
    rig.player->pause();
    EXPECT_FALSE(rig.player->isPlaying());
    EXPECT_EQ(rig.render(40)[0], 0.0f);
    rig.player->play();
    auto s = rig.render(10);
    EXPECT_FLOAT_EQ(s[0], 30.0f);
    rig.player->completionQueue().sync([] {});
    EXPECT_EQ(completed.load(), 0);
    rig.player->stop();
    rig.player->completionQueue().sync([] {});
    EXPECT_EQ(completed.load(), 1);
    rig.player->play();
    s = rig.render(10);
    EXPECT_FLOAT_EQ(s[0], 0.0f);
    EXPECT_FLOAT_EQ(s[9], 0.0f);
}

TEST(AVAudioPlayerNode, PlayerAndNodeTimesRoundTrip)
{
    Rig rig;
    rig.player->scheduleBuffer(ramp(4096, 1.0f));
    EXPECT_FALSE(rig.player->playerTimeForNodeTime(AVAudioTime(0, 48000.0)));
    rig.render(1000);
    rig.player->play(AVAudioTime(1200, 48000.0)); // node time: starts 200 frames into the next block
    auto s = rig.render(512);
    EXPECT_FLOAT_EQ(s[199], 0.0f);
    EXPECT_FLOAT_EQ(s[200], 1.0f);
    const auto last = rig.player->lastRenderTime();
    ASSERT_TRUE(last);
    const auto playerTime = rig.player->playerTimeForNodeTime(*last);
    ASSERT_TRUE(playerTime);
    EXPECT_EQ(playerTime->sampleTime(), 1000 - 1200);
    const auto back = rig.player->nodeTimeForPlayerTime(AVAudioTime(312, 48000.0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sampleTime(), 1512);
    rig.player->stop();
    EXPECT_FALSE(rig.player->playerTimeForNodeTime(*last));
}

TEST(AVAudioPlayerNode, ConvertsOtherRatesKeepingPitch)
{
    Rig rig;
    // 1 s of 441 Hz at 22,050 Hz: 48,000 frames at the output rate, still at 441 Hz.
    auto sine = AVAudioPCMBuffer::make(AVAudioFormat(22050.0, 1), 22050);
    sine->setFrameLength(22050);
    for (int i = 0; i < 22050; ++i) {
        sine->floatChannelData()[0][i] = float(0.5 * std::sin(2.0 * M_PI * 441.0 * i / 22050.0));
    }
    rig.player->scheduleBuffer(sine);
    rig.player->play();
    std::vector<float> all;
    for (int block = 0; block < 12; ++block) {
        const auto s = rig.render(4096);
        all.insert(all.end(), s.begin(), s.end());
    }
    const std::span<const float> middle(all.data() + 4800, 38400);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(middle, 48000.0), 441.0, 2.0);
    EXPECT_NEAR(sxtest::peak(middle), 0.5, 0.02);
    EXPECT_LT(sxtest::peak(std::span<const float>(all.data() + 48100, 1000)), 1e-3);
}

TEST(AVAudioPlayerNode, VolumeAndPanAppliedByTheMixer)
{
    Rig rig;
    rig.player->setVolume(0.5f);
    rig.player->setPan(1.0f);
    rig.player->scheduleBuffer(ramp(10, 1.0f));
    rig.player->play();
    rig.render(10);
    EXPECT_FLOAT_EQ(rig.out->floatChannelData()[0][0], 0.0f);
    EXPECT_FLOAT_EQ(rig.out->floatChannelData()[1][0], 0.5f);
    rig.player->setVolume(-3.0f);
    EXPECT_EQ(rig.player->volume(), 0.0f);
}

// A 48 kHz stereo float file whose frame n holds 1000 + n.
AVAudioFile::URL rampFile(const sxtest::ScratchFolder &folder, AVAudioFrameCount frames)
{
    const auto path = folder.path() / "ramp.caf";
    auto settings = audioSettings(kOut);
    settings[AVLinearPCMBitDepthKey] = std::int64_t(32);
    settings[AVLinearPCMIsFloatKey] = true;
    AVAudioFile file(forWriting, path, settings);
    file.write(*ramp(frames, 1000.0f, 48000.0, 2));
    return path;
}

// A looping segment tells each pass it renders, in order with the completions; one scheduled
// instead of what follows the item playing drops the items queued behind it (completing them,
// with no pass) and takes over where the loop's pass under way ends.
TEST(AVAudioPlayerNode, PassesOfALoopingSegmentAndOneScheduledInstead)
{
    sxtest::ScratchFolder folder;
    Rig rig;
    AVAudioFile file(forReading, rampFile(folder, 100));
    std::vector<std::string> told; // on the completion queue, then read after a wait
    const auto passes = [&](std::string name) {
        return [&told, name](bool last) { told.push_back(name + (last ? " last" : " pass")); };
    };
    const auto done = [&](std::string name) {
        return [&told, name](AVAudioPlayerNodeCompletionCallbackType) { told.push_back(name + " done"); };
    };
    // What the completion queue was told since the last time asked.
    const auto heard = [&] {
        EXPECT_TRUE(rig.player->waitForCompletions());
        return std::exchange(told, {});
    };
    const auto rendered = AVAudioPlayerNodeCompletionCallbackType::dataRendered;
    rig.player->scheduleSegment(file, 0, 10, std::nullopt, AVAudioPlayerNodeBufferOptions::none, rendered,
                                done("head"), passes("head"));
    rig.player->scheduleSegment(file, 20, 10, std::nullopt, AVAudioPlayerNodeBufferOptions::loops, rendered,
                                done("a"), passes("a"));
    rig.player->scheduleSegment(file, 50, 5, std::nullopt, AVAudioPlayerNodeBufferOptions::none, rendered,
                                done("queued"), passes("queued"));
    rig.player->play();
    auto s = rig.render(35); // head, two passes of a, half a pass
    EXPECT_FLOAT_EQ(s[9], 1009.0f);
    EXPECT_FLOAT_EQ(s[10], 1020.0f);
    EXPECT_FLOAT_EQ(s[34], 1024.0f);
    EXPECT_EQ(heard(), (std::vector<std::string>{"head last", "head done", "a pass", "a pass"}));

    EXPECT_EQ(rig.player->scheduleSegmentInstead(file, 80, 4, true, rendered, done("b"), passes("b")), 1u);
    EXPECT_EQ(heard(), std::vector<std::string>{"queued done"});
    s = rig.render(15); // the rest of a's pass, then b twice and a bit
    EXPECT_FLOAT_EQ(s[4], 1029.0f);
    EXPECT_FLOAT_EQ(s[5], 1080.0f);
    EXPECT_FLOAT_EQ(s[9], 1080.0f);
    EXPECT_FLOAT_EQ(s[14], 1081.0f);
    EXPECT_EQ(heard(), (std::vector<std::string>{"a last", "a done", "b pass", "b pass"}));

    // A stop ends b without a pass; with nothing to schedule, a loop only ends after its pass.
    rig.player->stop();
    EXPECT_EQ(heard(), std::vector<std::string>{"b done"});
    rig.player->scheduleSegment(file, 0, 4, std::nullopt, AVAudioPlayerNodeBufferOptions::loops, rendered,
                                done("c"), passes("c"));
    rig.player->play();
    rig.render(6);
    EXPECT_EQ(rig.player->scheduleSegmentInstead(file, 0, 0, true, rendered, {}, {}), 0u);
    s = rig.render(6);
    EXPECT_FLOAT_EQ(s[1], 1003.0f);
    EXPECT_FLOAT_EQ(s[2], 0.0f);
    EXPECT_EQ(heard(), (std::vector<std::string>{"c pass", "c last", "c done"}));
}

} // namespace
