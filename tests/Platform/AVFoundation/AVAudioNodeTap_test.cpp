// Taps on a node's output bus: buffers of the tap's size cut from the rendered blocks, with
// the time of their first frame, channels converted; one tap a bus; tests reach the block.

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Platform/Foundation/NSError.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const AVAudioFormat kStereo(48000.0, 2);

// Sample n of channel c is n + 10,000·c. Held, it stops in the first render that begins off a
// multiple of `holdOffMultipleOf` until let go: every render before it has reached the taps.
class RampUnit : public AURenderUnit {
  public:
    std::uint32_t inputBusCount() const override { return 0; }
    AURenderBlock renderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderPullInputBlock &) -> OSStatus {
            if (hold.load() && std::fmod(timestamp->mSampleTime, double(holdOffMultipleOf)) != 0.0) {
                heldAt.store(AVAudioFramePosition(timestamp->mSampleTime));
                held = true;
                while (hold.load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            for (std::uint32_t c = 0; c < output->mNumberBuffers; ++c) {
                auto *samples = static_cast<float *>(output->mBuffers[c].mData);
                for (AUAudioFrameCount i = 0; i < frames; ++i) {
                    samples[i] = float(timestamp->mSampleTime + i + 10000.0 * c);
                }
            }
            return noErr;
        };
    }
    std::atomic<bool> hold{false};
    std::atomic<bool> held{false};
    std::atomic<AVAudioFramePosition> heldAt{0};
    AVAudioFrameCount holdOffMultipleOf = 1;
};

/// Removes the bus's tap from the main thread. Should the removal still wait after 10 s, a
/// watchdog turns the main queue in its stead, so that a hang fails the test instead of
/// hanging it; true when the removal returned by itself.
bool removedWithoutHanging(AVAudioNode &node, AVAudioNodeBus bus,
                           const std::function<bool(const AVAudioNodeTapBlock &)> &isTap = nullptr)
{
    std::atomic<bool> done{false};
    std::atomic<bool> rescued{false};
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done.load()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                rescued = true;
                DispatchQueue::runMainUntilIdle();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    node.removeTapOnBus(bus, isTap);
    done = true;
    watchdog.join();
    return !rescued.load();
}

/// A block of a type of its own, which a removal can tell from another's.
struct Own {
    AVAudioNodeTapBlock block;
    void operator()(const std::shared_ptr<AVAudioPCMBuffer> &b, const AVAudioTime &when) const
    {
        block(b, when);
    }
};

bool isOwn(const AVAudioNodeTapBlock &block)
{
    return block.target<Own>() != nullptr;
}

/// Whether the tap's thread logs a line holding the text within two seconds.
bool logged(const LogCapture &log, const std::string &text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        for (const auto &m : log.messages()) {
            if (m.find(text) != std::string::npos) {
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct Delivered {
    AVAudioFramePosition time;
    AVAudioFrameCount frames;
    std::vector<std::vector<float>> channels;
};

struct Taps : ::testing::Test {
    Taps()
    {
        engine->attach(source);
        engine->connect(source, engine->outputNode(), kStereo);
    }
    ~Taps() override
    {
        ramp->hold = false;
        engine->stop();
    }
    AVAudioNodeTapBlock recorder()
    {
        return [this](const std::shared_ptr<AVAudioPCMBuffer> &buffer, const AVAudioTime &when) {
            Delivered d{when.sampleTime(), buffer->frameLength(), {}};
            for (std::uint32_t c = 0; c < buffer->format().channelCount(); ++c) {
                d.channels.emplace_back(buffer->floatChannelData()[c],
                                        buffer->floatChannelData()[c] + buffer->frameLength());
            }
            const std::lock_guard guard(lock);
            delivered.push_back(std::move(d));
        };
    }
    /// What the block has had so far, while its thread may still add to it.
    std::size_t deliveredSoFar()
    {
        const std::lock_guard guard(lock);
        return delivered.size();
    }
    void render(int cycles, AVAudioFrameCount frames)
    {
        if (!engine->isRunning()) {
            engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, kStereo, 512);
            engine->start();
        }
        auto buffer = AVAudioPCMBuffer::make(kStereo, 512);
        for (int i = 0; i < cycles; ++i) {
            ASSERT_EQ(engine->renderOffline(frames, *buffer), AVAudioEngineManualRenderingStatus::success);
        }
        ASSERT_TRUE(source->waitForTapDeliveries());
    }

    std::shared_ptr<AVAudioEngine> engine = AVAudioEngine::make();
    std::shared_ptr<RampUnit> ramp = std::make_shared<RampUnit>();
    std::shared_ptr<AVAudioUnit> source = AVAudioUnit::make(ramp);
    std::mutex lock;
    std::vector<Delivered> delivered;
};

TEST_F(Taps, RendersAreCutIntoBuffersOfTheTapsSizeTimedAtTheirFirstFrame)
{
    source->installTapOnBus(0, 100, std::nullopt, recorder());
    render(5, 64); // 320 frames: three whole buffers, 20 frames waiting
    ASSERT_EQ(delivered.size(), 3u);
    for (std::size_t b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        const Delivered &d = delivered[b];
        EXPECT_EQ(d.time, AVAudioFramePosition(100 * b));
        EXPECT_EQ(d.frames, 100u);
        ASSERT_EQ(d.channels.size(), 2u);
        for (std::size_t i = 0; i < 100; i += 33) {
            EXPECT_EQ(d.channels[0][i], float(100 * b + i));
            EXPECT_EQ(d.channels[1][i], float(100 * b + i + 10000));
        }
    }
    render(2, 64);
    EXPECT_EQ(delivered.size(), 4u);
    EXPECT_EQ(delivered.back().channels[0][0], 300.0f);
}

// Removing the tap hands on what it still holds, after every buffer before it: a shorter last
// buffer, so that the block gets every frame rendered while the tap was on, once, in order.
// A block that waits for the main queue, removed from the main thread, does not hang it.
TEST_F(Taps, RemovingTheTapHandsOnWhatItStillHoldsAsAShorterLastBuffer)
{
    struct Case {
        const char *label;
        AVAudioFrameCount tapSize, renderSize;
        int renders;
        bool slowBlock; // still busy with earlier buffers when the tap is removed
        bool onMainQueue; // each buffer waits for the main queue first
    };
    AVAudioFramePosition engineFrames = 0;
    for (const Case &c : {Case{"a part of a buffer", 100, 64, 5, false, false},
                          Case{"whole buffers only", 64, 64, 3, false, false},
                          Case{"a remainder of one frame", 100, 101, 1, false, false},
                          Case{"a queue not yet handed on", 512, 500, 120, true, false},
                          Case{"a block waiting for the main queue", 100, 50, 1, false, true},
                          Case{"a queue and a block waiting for the main queue", 100, 500, 3, false, true}}) {
        SCOPED_TRACE(c.label);
        delivered.clear();
        AVAudioNodeTapBlock record = recorder();
        source->installTapOnBus(0, c.tapSize, std::nullopt,
                                [&, c](const auto &buffer, const AVAudioTime &when) {
                                    if (c.slowBlock) {
                                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                                    }
                                    if (c.onMainQueue) {
                                        DispatchQueue::main().sync([] {});
                                    }
                                    record(buffer, when);
                                });
        if (!engine->isRunning()) {
            engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, kStereo, 512);
            engine->start();
        }
        auto buffer = AVAudioPCMBuffer::make(kStereo, 512);
        const AVAudioFramePosition first = engineFrames;
        AVAudioFramePosition rendered = 0;
        for (int i = 0; i < c.renders; ++i) {
            ASSERT_EQ(engine->renderOffline(c.renderSize, *buffer),
                      AVAudioEngineManualRenderingStatus::success);
            rendered += c.renderSize;
        }
        engineFrames += rendered;
        ASSERT_TRUE(removedWithoutHanging(*source, 0)); // nothing waited for
        const std::size_t count = delivered.size();
        ASSERT_GT(count, 0u);
        AVAudioFramePosition at = delivered[0].time;
        EXPECT_EQ(at, first) << "from the first frame rendered with the tap";
        for (std::size_t b = 0; b < count; ++b) {
            SCOPED_TRACE(b);
            const Delivered &d = delivered[b];
            ASSERT_EQ(d.time, at) << "no gap, no repeat";
            ASSERT_GT(d.frames, 0u);
            EXPECT_EQ(d.frames, b + 1 < count ? c.tapSize : d.frames) << "only the last is short";
            EXPECT_LE(d.frames, c.tapSize);
            ASSERT_EQ(d.channels[0].size(), d.frames);
            EXPECT_EQ(d.channels[0].front(), float(at));
            EXPECT_EQ(d.channels[1].back(), float(at + d.frames - 1 + 10000));
            at += d.frames;
        }
        EXPECT_EQ(at - delivered[0].time, rendered) << "every frame rendered";
        ASSERT_EQ(engine->renderOffline(64, *buffer), AVAudioEngineManualRenderingStatus::success);
        engineFrames += 64;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(delivered.size(), count) << "nothing once removed";
    }
}

// Removed while the engine renders on its own thread: the render goes on untouched, and the
// block has had every frame rendered before the removal, in one run, only its last buffer
// short. The render is held in the middle of a tap buffer for the removal, so that the tap
// holds a part of one; a block that waits for the main queue does not hang the removal.
TEST_F(Taps, RemovedWhileRenderingInRealTimeEveryFrameRenderedReachesTheBlock)
{
    constexpr AVAudioFrameCount tapSize = 100;
    ramp->holdOffMultipleOf = tapSize;
    for (const bool onMainQueue : {false, true}) {
        SCOPED_TRACE(onMainQueue ? "a block waiting for the main queue" : "a block of its own");
        {
            const std::lock_guard guard(lock);
            delivered.clear();
        }
        ramp->held = false;
        AVAudioNodeTapBlock record = recorder();
        source->installTapOnBus(0, tapSize, std::nullopt,
                                [&, onMainQueue](const auto &buffer, const AVAudioTime &when) {
                                    if (onMainQueue) {
                                        DispatchQueue::main().sync([] {});
                                    }
                                    record(buffer, when);
                                });
        if (!engine->isRunning()) {
            engine->start();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            {
                const std::lock_guard guard(lock);
                if (delivered.size() >= 20) {
                    break;
                }
            }
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            DispatchQueue::runMainUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ramp->hold = true;
        while (!ramp->held.load()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            DispatchQueue::runMainUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const bool returned = removedWithoutHanging(*source, 0);
        ramp->hold = false;
        ASSERT_TRUE(returned);
        ASSERT_EQ(source->tapDroppedFrames(0), 0u) << "a gap would end the run early";
        const std::size_t count = delivered.size();
        ASSERT_GT(count, 0u);
        for (std::size_t b = 1; b < count; ++b) {
            ASSERT_EQ(delivered[b].time, delivered[b - 1].time + delivered[b - 1].frames) << b;
            ASSERT_EQ(delivered[b - 1].frames, tapSize) << b - 1;
        }
        const Delivered &last = delivered.back();
        EXPECT_EQ(last.time + last.frames, ramp->heldAt.load()) << "every frame rendered before the removal";
        EXPECT_EQ(last.channels[0].back(), float(last.time + last.frames - 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        DispatchQueue::runMainUntilIdle();
        EXPECT_EQ(delivered.size(), count) << "nothing once removed";
        EXPECT_TRUE(engine->isRunning());
    }
}

// A second removal while the first still hands on (a slow block, eleven buffers queued)
// returns, as the first does, only once the block has had them all.
TEST_F(Taps, ASecondRemovalReturnsOnlyOnceTheBlockIsDone)
{
    std::atomic<bool> called{false};
    std::atomic<bool> secondReturned{false};
    std::atomic<std::size_t> afterSecond{0};
    AVAudioNodeTapBlock record = recorder();
    source->installTapOnBus(0, 100, std::nullopt, [&](const auto &buffer, const AVAudioTime &when) {
        called = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        record(buffer, when);
        afterSecond += secondReturned.load() ? 1 : 0;
    });
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, kStereo, 512);
    engine->start();
    auto buffer = AVAudioPCMBuffer::make(kStereo, 512);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(engine->renderOffline(350, *buffer), AVAudioEngineManualRenderingStatus::success);
    }
    std::thread first([&] { source->removeTapOnBus(0); });
    while (!called.load()) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    source->removeTapOnBus(0);
    secondReturned = true;
    const std::size_t count = deliveredSoFar();
    first.join();
    EXPECT_EQ(count, 11u) << "ten whole buffers and 50 frames";
    EXPECT_EQ(afterSecond.load(), 0u) << "the block called after the second removal returned";
    EXPECT_EQ(delivered.size(), 11u);
}

// The caller's own tap is being removed by another (as an amplitude tap's start takes whatever
// is there) and still hands on eleven buffers of 20 ms each. The caller's removal of its own
// tap, told by its block, returns only once that block is done, whether the bus is empty by
// then or holds another's tap, which stays: a recorder whose block owns nothing goes after it.
TEST_F(Taps, ARemovalOfOnesOwnTapWhileAnotherHandsItOnReturnsOnlyOnceItsBlockIsDone)
{
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, kStereo, 512);
    engine->start();
    auto buffer = AVAudioPCMBuffer::make(kStereo, 512);
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "another's tap in its place" : "the bus left empty");
        {
            const std::lock_guard guard(lock);
            delivered.clear();
        }
        std::atomic<bool> ownReturned{false};
        std::atomic<std::size_t> afterOwn{0};
        AVAudioNodeTapBlock record = recorder();
        source->installTapOnBus(0, 100, std::nullopt, Own{[&](const auto &b, const AVAudioTime &when) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                    record(b, when);
                                    afterOwn += ownReturned.load() ? 1 : 0;
                                }});
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(engine->renderOffline(350, *buffer), AVAudioEngineManualRenderingStatus::success);
        }
        std::thread other([&] { source->removeTapOnBus(0); });
        while (source->tapBlock(0)) { // until the other removal has taken the tap off the bus
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        if (replaced) {
            source->installTapOnBus(0, 100, std::nullopt, [](const auto &, const auto &) {});
        }
        source->removeTapOnBus(0, isOwn);
        ownReturned = true;
        const std::size_t count = deliveredSoFar();
        other.join();
        EXPECT_EQ(count, 11u) << "of the block's ten whole buffers and 50 frames, once the removal returned";
        EXPECT_EQ(afterOwn.load(), 0u) << "the block called after the removal returned";
        EXPECT_EQ(bool(source->tapBlock(0)), replaced) << "another's tap stays";
        source->removeTapOnBus(0);
    }
}

// The bus's tap is removed on another thread, which hands on eleven buffers of 10 ms each;
// meanwhile a new tap is installed on the bus and removed from the main thread (a recorder
// started again while its last take still hands on, then stopped). That removal returns only
// once every block of the bus being removed is done, the earlier one's too, also when it
// names its own tap by its block, and does not hang when either block waits for the main
// queue.
TEST_F(Taps, ARemovalAfterAReinstallReturnsOnlyOnceTheEarlierBlockIsDone)
{
    struct Case {
        const char *label;
        bool earlierOnMainQueue, laterOnMainQueue; // each buffer waits for the main queue first
        bool namesItsOwn = false;                  // the later removal takes only the later tap
    };
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, kStereo, 512);
    engine->start();
    auto buffer = AVAudioPCMBuffer::make(kStereo, 512);
    for (const Case &c :
         {Case{"plain blocks", false, false}, Case{"the earlier block waits for the main queue", true, false},
          Case{"the later block waits for the main queue", false, true},
          Case{"the later removal names its own tap", false, false, true}}) {
        SCOPED_TRACE(c.label);
        {
            const std::lock_guard guard(lock);
            delivered.clear();
        }
        std::atomic<bool> laterReturned{false};
        std::atomic<bool> firstReturned{false};
        std::atomic<std::size_t> afterLater{0};
        std::atomic<AVAudioFrameCount> laterFrames{0};
        AVAudioNodeTapBlock record = recorder();
        source->installTapOnBus(0, 100, std::nullopt, [&, c](const auto &b, const AVAudioTime &when) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (c.earlierOnMainQueue) {
                DispatchQueue::main().sync([] {});
            }
            record(b, when);
            afterLater += laterReturned.load() ? 1 : 0;
        });
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(engine->renderOffline(350, *buffer), AVAudioEngineManualRenderingStatus::success);
        }
        std::thread first([&] {
            source->removeTapOnBus(0);
            firstReturned = true;
        });
        while (source->tapBlock(0)) { // until the first removal has taken the tap off the bus
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        source->installTapOnBus(0, 100, std::nullopt, Own{[&, c](const auto &b, const AVAudioTime &) {
                                    if (c.laterOnMainQueue) {
                                        DispatchQueue::main().sync([] {});
                                    }
                                    laterFrames += b->frameLength();
                                }});
        EXPECT_EQ(engine->renderOffline(150, *buffer), AVAudioEngineManualRenderingStatus::success);
        const bool returned = removedWithoutHanging(*source, 0, c.namesItsOwn ? isOwn : nullptr);
        laterReturned = true;
        const std::size_t count = deliveredSoFar();
        while (!firstReturned.load()) { // the earlier block may wait for the main queue
            DispatchQueue::runMainUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        first.join();
        EXPECT_TRUE(returned) << "the removal hung";
        EXPECT_EQ(count, 11u)
            << "of the earlier block's ten whole buffers and 50 frames, once the removal returned";
        EXPECT_EQ(afterLater.load(), 0u) << "the earlier block called after the removal returned";
        EXPECT_EQ(delivered.size(), 11u);
        EXPECT_EQ(laterFrames.load(), 150u) << "the later tap's own frames";
    }
}

// A real-time render of no frames queues an empty block; a removal right after it hands on
// no empty buffer, and no frame is lost when the empty block falls inside a buffer.
TEST_F(Taps, ARenderOfNoFramesAddsNoEmptyBufferAtTheRemoval)
{
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::realtime, kStereo, 512);
    engine->start();
    auto buffer = AVAudioPCMBuffer::make(kStereo, 512);
    for (const AVAudioFrameCount before : {100u, 150u}) {
        SCOPED_TRACE(before);
        delivered.clear();
        source->installTapOnBus(0, 100, std::nullopt, recorder());
        OSStatus status = noErr;
        for (const AVAudioFrameCount frames : {before, 0u}) {
            buffer->setFrameLength(frames);
            engine->manualRenderingBlock()(frames, buffer->mutableAudioBufferList(), &status);
            ASSERT_EQ(status, noErr);
        }
        source->removeTapOnBus(0);
        AVAudioFrameCount frames = 0;
        for (const Delivered &d : delivered) {
            EXPECT_GT(d.frames, 0u) << "an empty buffer at " << d.time;
            frames += d.frames;
        }
        EXPECT_EQ(frames, before);
    }
}

TEST_F(Taps, ChannelsAreConvertedToTheTapsFormat)
{
    // A mono tap takes channel 0; a third channel the bus does not have is silent.
    for (const AVAudioChannelCount channels : {1u, 3u}) {
        SCOPED_TRACE(channels);
        delivered.clear();
        source->installTapOnBus(0, 64, AVAudioFormat(48000.0, channels), recorder());
        render(1, 64);
        source->removeTapOnBus(0);
        ASSERT_EQ(delivered.size(), 1u);
        ASSERT_EQ(delivered[0].channels.size(), channels);
        const auto t = float(delivered[0].time);
        for (std::size_t ch = 0; ch < channels; ++ch) {
            EXPECT_EQ(delivered[0].channels[ch][5], ch < 2 ? t + 5 + 10000.0f * float(ch) : 0.0f) << ch;
        }
    }
}

TEST_F(Taps, OneTapABusAnotherRateRaisesAndARemovedTapHearsNothingMore)
{
    EXPECT_THROW(source->installTapOnBus(0, 64, AVAudioFormat(44100.0, 2), recorder()), NSException);
    EXPECT_THROW(source->installTapOnBus(-1, 64, std::nullopt, recorder()), NSException);
    source->removeTapOnBus(0); // none there: nothing happens
    source->installTapOnBus(0, 64, std::nullopt, recorder());
    EXPECT_THROW(source->installTapOnBus(0, 64, std::nullopt, recorder()), NSException);
    source->removeTapOnBus(0, [](const AVAudioNodeTapBlock &) { return false; });
    EXPECT_TRUE(source->tapBlock(0)) << "a removal of another's tap leaves it";
    render(1, 64);
    source->removeTapOnBus(0, [](const AVAudioNodeTapBlock &block) { return bool(block); });
    EXPECT_FALSE(source->tapBlock(0));
    render(3, 64);
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(Taps, TestsCanCallABussTapBlockWithBuffersOfTheirOwn)
{
    source->installTapOnBus(1, 32, std::nullopt, recorder());
    EXPECT_FALSE(source->tapBlock(0));
    const AVAudioNodeTapBlock block = source->tapBlock(1);
    ASSERT_TRUE(block);
    auto buffer = AVAudioPCMBuffer::make(kStereo, 8);
    buffer->setFrameLength(8);
    block(buffer, AVAudioTime(AVAudioFramePosition(42), 48000.0));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].time, 42);
    EXPECT_EQ(delivered[0].frames, 8u);
}

// The tap's block is slow (a file being written): rendering offline in a tight loop, the
// render waits for room and the tap hands on every frame, in order.
TEST_F(Taps, RenderingOfflineATapThatFallsBehindLosesNothing)
{
    AVAudioNodeTapBlock record = recorder();
    source->installTapOnBus(0, 512, std::nullopt, [&](const auto &buffer, const AVAudioTime &when) {
        std::this_thread::sleep_for(std::chrono::microseconds(1500));
        record(buffer, when);
    });
    render(200, 512); // 102,400 frames: several times what the queue holds
    ASSERT_EQ(delivered.size(), 200u);
    for (std::size_t b = 0; b < delivered.size(); ++b) {
        ASSERT_EQ(delivered[b].time, AVAudioFramePosition(512 * b)) << b;
        ASSERT_EQ(delivered[b].channels[0][7], float(512 * b + 7)) << b;
    }
    EXPECT_EQ(source->tapDroppedFrames(0), 0u);
}

// Rendering offline, the tap's block stops taking frames: it waits for the main queue while
// the main thread renders (a wait for room there would wait for itself, so none is made), or
// for something else (the wait for room is bounded). The render that cannot hand its frames
// over fails instead of dropping them, and says why; every frame of the renders that
// succeeded reaches the block once it goes on.
TEST_F(Taps, RenderingOfflineABlockThatTakesNothingFailsTheRenderAndLosesNothingElse)
{
    struct Case {
        bool onMainQueue;
        const char *why;
    };
    for (const Case &test : {Case{true, "the tap's block waits for the main thread"},
                             Case{false, "the tap's block took no frames for 2 s"}}) {
        SCOPED_TRACE(test.why);
        LogCapture log;
        {
            const std::lock_guard guard(lock);
            delivered.clear();
        }
        std::atomic<bool> released{false};
        AVAudioNodeTapBlock record = recorder();
        source->installTapOnBus(0, 512, std::nullopt, [&](const auto &buffer, const AVAudioTime &when) {
            if (test.onMainQueue) {
                DispatchQueue::main().sync([] {});
            }
            while (!released.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            record(buffer, when);
        });
        if (test.onMainQueue) {
            released = true;
        }
        if (!engine->isInManualRenderingMode()) {
            engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, kStereo, 512);
        }
        engine->start();
        auto buffer = AVAudioPCMBuffer::make(kStereo, 512);
        std::size_t succeeded = 0;
        bool failed = false;
        // More than the queue holds; the loop ends at the first render that fails or loses frames.
        for (int i = 0; i < 200 && !failed && source->tapDroppedFrames(0) == 0; ++i) {
            failed = engine->renderOffline(512, *buffer) != AVAudioEngineManualRenderingStatus::success;
            succeeded += failed ? 0 : 1;
        }
        EXPECT_TRUE(failed) << "a render that could not be handed over fails";
        EXPECT_EQ(source->tapDroppedFrames(0), 0u);
        engine->stop();
        engine->reset();
        released = true;
        for (int turn = 0; turn < 20000 && deliveredSoFar() < succeeded; ++turn) {
            DispatchQueue::runMainUntilIdle();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // Taken under the block's lock: what it appended before is seen whole, and it appends
        // nothing more once every render that succeeded has reached it.
        ASSERT_EQ(deliveredSoFar(), succeeded);
        for (std::size_t b = 0; b < delivered.size(); ++b) {
            ASSERT_EQ(delivered[b].time, AVAudioFramePosition(512 * b)) << b;
            ASSERT_EQ(delivered[b].channels[1][511], float(512 * b + 511 + 10000)) << b;
        }
        EXPECT_TRUE(logged(log, std::string("1 offline render failed on bus 0: ") + test.why));
        source->removeTapOnBus(0);
    }
}

// In real time the render never waits: what does not fit is dropped, but counted, and the
// tap's thread says so.
TEST(NodeTap, InRealTimeADropIsCountedAndLoggedNeverSilent)
{
    LogCapture log;
    std::atomic<bool> held{true};
    std::atomic<std::uint64_t> deliveredFrames{0};
    AVAudioNodeTap tap(
        0, 512, kStereo,
        [&](const std::shared_ptr<AVAudioPCMBuffer> &buffer, const AVAudioTime &) {
            while (held.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            deliveredFrames += buffer->frameLength();
        },
        2);
    std::vector<float> left(512, 0.25f), right(512, -0.25f);
    AudioBufferList list;
    list.mNumberBuffers = 2;
    list.mBuffers[0] = {1, 512 * 4, left.data()};
    list.mBuffers[1] = {1, 512 * 4, right.data()};
    constexpr int renders = 100; // 51,200 frames, more than the queue holds
    for (int i = 0; i < renders; ++i) {
        AudioTimeStamp stamp;
        stamp.mSampleTime = 512.0 * i;
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        tap.push(list, 512, stamp, false);
    }
    const std::uint64_t dropped = tap.droppedFrames();
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(dropped % 512, 0u) << "whole renders";
    held = false;
    ASSERT_TRUE(tap.waitForDeliveries(2.0));
    EXPECT_EQ(deliveredFrames.load() + dropped, 512u * renders) << "every frame delivered or counted";
    EXPECT_TRUE(logged(log, std::to_string(dropped) + " frames dropped on bus 0"));
}

} // namespace
