// Render, lazy and timeline taps on a unit rendered outside any engine: what they hear, what
// the lazy queue keeps, drops and hands back, and when the timeline moves.

#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Taps/SXLazyTap.hpp"
#include "Sonorix/Taps/SXRenderTap.hpp"
#include "Sonorix/Taps/SXTimelineTap.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Channel c of frame n is n + 100,000·c; each render notes itself in `events`.
class RampUnit : public AUAudioUnit {
  public:
    explicit RampUnit(double rate = 44100.0)
    {
        outputs_ = std::make_shared<AUAudioUnitBusArray>(
            *this, AUAudioUnitBusType::output, std::vector{AUAudioUnitBus::make(AVAudioFormat(rate, 2))});
    }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() override { return outputs_; }
    AUInternalRenderBlock internalRenderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *stamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderEvent *,
                      const AURenderPullInputBlock &) -> OSStatus {
            if (events) {
                events->push_back("render");
            }
            for (std::uint32_t c = 0; c < output->mNumberBuffers; ++c) {
                auto *samples = static_cast<float *>(output->mBuffers[c].mData);
                for (AUAudioFrameCount i = 0; i < frames; ++i) {
                    // The sum is taken in double and narrowed once. Floats hold whole numbers
                    // exactly up to 16,777,216, so tests can compare with EXPECT_EQ: stamp 64, i
                    // 63 and channel 1 give 64 + 63 + 100,000 = 100,127.
                    samples[i] = float(stamp->mSampleTime + i + 100000.0 * c);
                }
            }
            return noErr;
        };
    }
    // Not owned; while null, renders go unrecorded. A test that sets it must keep the vector alive
    // through its last render.
    std::vector<std::string> *events = nullptr;

  private:
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
};

// Puts each test on a hand-driven clock starting at zero, so delayed main-queue work falls due by
// advance() and not by waiting.
struct RenderTaps : ::testing::Test {
    RenderTaps()
    {
        HostClock::useManualTime(0);
        unit->allocateRenderResources();
    }
    ~RenderTaps() override
    {
        HostClock::advance(1.0); // let every delayed release run
        // Runs what the advance made due, so both come before the switch to real time.
        // LazyQueueFull's tap is already gone here, because a derived fixture's members are
        // destroyed before this destructor runs.
        DispatchQueue::runMainUntilIdle();
        HostClock::useRealTime();
    }
    /// One render of `frames` at the sample time, with a host time to match.
    void render(double sampleTime, AUAudioFrameCount frames)
    {
        std::vector<float> samples(2 * std::size_t(frames));
        AudioBufferList list;
        list.mNumberBuffers = 2;
        for (std::uint32_t c = 0; c < 2; ++c) {
            list.mBuffers[c] = {1, frames * 4u, samples.data() + c * frames};
        }
        AudioTimeStamp stamp;
        stamp.mSampleTime = sampleTime;
        stamp.mHostTime = HostClock::hostTimeForSeconds(sampleTime / 44100.0);
        stamp.mFlags = kAudioTimeStampSampleHostTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        ASSERT_EQ(unit->renderBlock()(&flags, &stamp, frames, 0, &list, nullptr), noErr);
    }
    std::shared_ptr<RampUnit> unit = AUAudioUnit::make<RampUnit>(AudioComponentDescription{});
    LogCapture log;
};

// ---------------------------------------------------------------------------------------------
// Render tap

TEST_F(RenderTaps, ARenderTapHearsBothPhasesOfEveryRender)
{
    std::vector<AudioUnitRenderActionFlags> heard;
    auto tap = SXRenderTap::make(std::shared_ptr<AUAudioUnit>(unit),
                                 [&](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *, std::uint32_t,
                                     std::uint32_t frames, AudioBufferList *) {
                                     EXPECT_EQ(frames, 64u);
                                     heard.push_back(*flags);
                                 });
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->audioUnit(), unit);
    render(0, 64);
    // One render gives exactly two calls, the pre phase first, each seeing just its own phase
    // flag.
    EXPECT_EQ(heard, (std::vector<AudioUnitRenderActionFlags>{kAudioUnitRenderAction_PreRender,
                                                              kAudioUnitRenderAction_PostRender}));
    tap.reset();
    render(64, 64);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(RenderTaps, TapsNeedAUnit)
{
    // These four are refused with a null result and one log line each; the messages below follow
    // the order of the calls.
    EXPECT_FALSE(SXRenderTap::make(std::shared_ptr<AUAudioUnit>()));
    EXPECT_FALSE(SXRenderTap::make(AVAudioNode::make()));
    EXPECT_FALSE(SXLazyTap::make(AVAudioNode::make()));
    EXPECT_FALSE(SXTimelineTap::make(AVAudioNode::make(), {}));
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{
                  "SXRenderTap.initWithAudioUnit needs an audio unit",
                  "AVAudioNode doesn't have an accessible audioUnit",
                  "AVAudioNode doesn't have an accessible audioUnit",
                  "AVAudioNode doesn't have an accessible audioUnit, can't set render notify!",
              }));
    log.clear();
    // A missing block is no reason to refuse: the tap is made and the lack is logged.
    EXPECT_TRUE(SXRenderTap::make(std::shared_ptr<AUAudioUnit>(unit)));
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"SXRenderTap.initWithAudioUnit - no render notify block!"}));
    // A unit without an output bus has no stream format to read.
    const auto busless = AUAudioUnit::make<AUAudioUnit>(AudioComponentDescription{});
    EXPECT_FALSE(SXTimelineTap::make(busless, {}));
    // The lazy tap reports this failure on standard output and not through the log, hence the
    // capture.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SXLazyTap::make(busless));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Common/Taps/Lazy Tap/SXLazyTap OSStatus -10879 32\n");
}

TEST_F(RenderTaps, ARemovedTapsBlockIsReleasedAfterTwoTenthsOfASecondOfMainQueueTime)
{
    // The use count shows whether the block is alive: 2 is this variable plus the block's captured
    // copy, 1 means the block is gone.
    auto held = std::make_shared<int>(0);
    auto tap = SXRenderTap::make(std::shared_ptr<AUAudioUnit>(unit),
                                 [held](AudioUnitRenderActionFlags *, const AudioTimeStamp *, std::uint32_t,
                                        std::uint32_t, AudioBufferList *) {});
    tap.reset();
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(held.use_count(), 2);
    // 0.19 s stops just short of the 0.2 s delay; the 0.02 s added below brings the total to 0.21
    // s, just past it.
    HostClock::advance(0.19);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(held.use_count(), 2);
    HostClock::advance(0.02);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(held.use_count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Lazy tap

TEST_F(RenderTaps, TheLazyQueueHoldsASecondOrAQuarterOfOneWithAFifthMoreOfHeadRoom)
{
    struct Case {
        double queueTime;
        std::int32_t frames, headRoom;
    };
    // Zero and negative times give the whole second, 44,100 frames. Positive ones give a quarter,
    // 44,100 / 4 = 11,025, whether 5.0 or 0.01 is asked for. Head room is a fifth on top: 8,820 or
    // 2,205.
    for (const Case c :
         {Case{0, 44100, 8820}, Case{-1, 44100, 8820}, Case{5.0, 11025, 2205}, Case{0.01, 11025, 2205}}) {
        SCOPED_TRACE(c.queueTime);
        const auto tap = SXLazyTap::make(std::shared_ptr<AUAudioUnit>(unit), c.queueTime);
        ASSERT_TRUE(tap);
        EXPECT_EQ(tap->headRoom(), c.headRoom);
        // Stereo float: 8 bytes a frame, rounded up to whole pages.
        const std::uint32_t bytes = 8u * std::uint32_t(c.frames + c.headRoom);
        // For the full second this is 8 * (44,100 + 8,820) = 423,360 bytes. Rounding up adds less
        // than one page, so the upper bound admits page sizes up to 64 KiB.
        EXPECT_GE(tap->circularBuffer()->length, bytes);
        EXPECT_LT(tap->circularBuffer()->length, bytes + 65536);
        EXPECT_EQ(tap->format().sampleRate(), 44100.0);
        EXPECT_EQ(tap->format().channelCount(), 2u);
    }
}

TEST_F(RenderTaps, FillingTakesWholeRendersThenPartOfTheNextLeavingTheRestQueued)
{
    const auto tap = SXLazyTap::make(std::shared_ptr<AUAudioUnit>(unit));
    render(0, 64);
    render(64, 64);
    // 100 frames of room against 128 queued: the fill takes all 64 of the first render and 36 of
    // the second.
    auto buffer = AVAudioPCMBuffer::make(AVAudioFormat(44100.0, 2), 100);
    AudioTimeStamp stamp;
    ASSERT_TRUE(tap->fillNextBuffer(*buffer, &stamp));
    EXPECT_EQ(stamp.mSampleTime, 0);
    ASSERT_EQ(buffer->frameLength(), 100u);
    for (AVAudioFrameCount i : {0u, 63u, 64u, 99u}) {
        EXPECT_EQ(buffer->floatChannelData()[0][i], float(i));
        EXPECT_EQ(buffer->floatChannelData()[1][i], float(i + 100000));
    }
    // 28 frames of the second render are left, from frame 100 on.
    std::vector<float> left(64, -1), right(64, -1);
    AudioBufferList list;
    list.mNumberBuffers = 2;
    list.mBuffers[0] = {1, 256, left.data()};
    list.mBuffers[1] = {1, 256, right.data()};
    ASSERT_TRUE(tap->copyNextBufferList(&list, &stamp));
    // The stamp of a partly used render moves on by the frames taken: 64 + 36 = 100.
    EXPECT_EQ(stamp.mSampleTime, 100);
    // The byte size shrinks from the 256 offered to the 28 * 4 = 112 written; left[28] below keeps
    // its -1 because nothing past that is touched.
    EXPECT_EQ(list.mBuffers[0].mDataByteSize, 28u * 4);
    EXPECT_EQ(left[0], 100.0f);
    EXPECT_EQ(right[27], 100127.0f);
    EXPECT_EQ(left[28], -1.0f);
    // An empty queue returns false and also resets the outputs, so the length and stamp of the
    // earlier calls do not linger.
    EXPECT_FALSE(tap->fillNextBuffer(*buffer, &stamp));
    EXPECT_EQ(buffer->frameLength(), 0u);
    EXPECT_EQ(stamp.mSampleTime, 0);
    EXPECT_EQ(stamp.mFlags, 0u);
}

TEST_F(RenderTaps, CopyingKeepsEveryChannelTheListHasAndNeverWritesPastItsBuffers)
{
    const auto tap = SXLazyTap::make(std::shared_ptr<AUAudioUnit>(unit));
    render(0, 64);
    render(64, 64);
    // Room for 32 frames a channel, with a guard after each.
    std::vector<float> memory(2 * 40, -1);
    AudioBufferList list;
    list.mNumberBuffers = 2;
    // The list declares 32 frames a channel while the memory has 40, so a write past the declared
    // size would land in the guard floats and change their -1.
    list.mBuffers[0] = {1, 32 * 4, memory.data()};
    list.mBuffers[1] = {1, 32 * 4, memory.data() + 40};
    ASSERT_TRUE(tap->copyNextBufferList(&list, nullptr));
    EXPECT_EQ(list.mNumberBuffers, 2u);
    EXPECT_EQ(list.mBuffers[1].mDataByteSize, 32u * 4);
    EXPECT_EQ(memory[31], 31.0f);
    EXPECT_EQ(memory[40 + 31], 100031.0f);
    EXPECT_EQ(memory[32], -1.0f);
    EXPECT_EQ(memory[40 + 32], -1.0f);
    // A one-buffer list takes channel 0 only.
    std::vector<float> mono(64, -1);
    AudioBufferList one;
    one.mNumberBuffers = 1;
    one.mBuffers[0] = {1, 64 * 4, mono.data()};
    AudioTimeStamp stamp;
    ASSERT_TRUE(tap->copyNextBufferList(&one, &stamp));
    // The 32 frames that did not fit in the copy above are gone, so the next stamp is 64 and not
    // 32. fillNextBuffer differs here: it leaves the rest of a render queued.
    EXPECT_EQ(stamp.mSampleTime, 64);
    EXPECT_EQ(one.mNumberBuffers, 1u);
    EXPECT_EQ(mono[63], 127.0f);
    EXPECT_FALSE(tap->copyNextBufferList(&one, &stamp));
}

// Starts each test with too little free space for another render: of 11,025 + 2,205 = 13,230
// frames, before page rounding, 12,288 are taken and 942 remain, under the 2,205 of head room.
struct LazyQueueFull : RenderTaps {
    // A quarter-second queue: three 4,096-frame renders leave less than the head room.
    LazyQueueFull()
    {
        tap = SXLazyTap::make(std::shared_ptr<AUAudioUnit>(unit), 1.0);
        for (int i = 0; i < 3; ++i) {
            render(4096.0 * i, 4096);
        }
    }
    // Reads the stamps by emptying the queue: with a null list each call discards one render and
    // hands back its stamp. A second call would find nothing, so a test calls it last.
    std::vector<double> queuedStamps()
    {
        std::vector<double> stamps;
        AudioTimeStamp stamp;
        while (tap->copyNextBufferList(nullptr, &stamp)) {
            stamps.push_back(stamp.mSampleTime);
        }
        return stamps;
    }
    std::shared_ptr<SXLazyTap> tap;
};

TEST_F(LazyQueueFull, ARenderShortOfHeadRoomDropsTheOldest)
{
    testing::internal::CaptureStdout();
    // Dropping the render at 0 frees 4,096 frames, enough for this one, so a single drop suffices
    // and nothing is printed.
    render(3 * 4096, 4096);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(queuedStamps(), (std::vector<double>{4096, 8192, 12288}));
}

TEST_F(LazyQueueFull, WhileAConsumerHoldsTheLockNothingIsDroppedAndTheRenderIsLost)
{
    testing::internal::CaptureStdout();
    {
        const std::lock_guard consumer(tap->consumerLock());
        // The render needs a second thread because this one owns the lock, and the join inside the
        // scope keeps the lock held until the render is over. Without a drop, 4,096 frames cannot
        // fit.
        std::thread([this] { render(3 * 4096, 4096); }).join();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "AVLazy tap error in render callback - No Room!\n");
    EXPECT_EQ(queuedStamps(), (std::vector<double>{0, 4096, 8192}));
}

TEST_F(LazyQueueFull, ClearEmptiesTheQueue)
{
    tap->clear();
    EXPECT_TRUE(queuedStamps().empty());
}

// ---------------------------------------------------------------------------------------------
// Timeline tap

struct Stretch {
    // Position on the timeline, counted from its start, not the render's own sample time.
    double time;
    std::uint32_t offset, frames;
    friend bool operator==(const Stretch &, const Stretch &) = default;
};

TEST_F(RenderTaps, TheTimelineMovesAfterEachRenderOrBeforeItWithPreRender)
{
    std::vector<std::string> events;
    std::vector<Stretch> stretches;
    // The unit and the tap callback write to the same vector, so its order shows which ran first.
    unit->events = &events;
    const auto tap =
        SXTimelineTap::make(std::shared_ptr<AUAudioUnit>(unit),
                            [&](SXTimeline *timeline, AudioTimeStamp *stamp, std::uint32_t offset,
                                std::uint32_t frames, AudioBufferList *list) {
                                EXPECT_EQ(list, nullptr);
                                EXPECT_NE(timeline, nullptr);
                                events.push_back("timeline");
                                stretches.push_back({stamp->mSampleTime, offset, frames});
                            });
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->actionFlags(), kAudioUnitRenderAction_PostRender);
    EXPECT_FALSE(tap->preRender());
    EXPECT_EQ(tap->asbd().mSampleRate, 44100.0);
    // The timeline is not started yet, so this render leaves a "render" event and no "timeline";
    // the next one, stamped 512, becomes timeline time 0.
    render(0, 512);
    SXTimelineStart(tap->timeline());
    render(512, 512);
    EXPECT_EQ(events, (std::vector<std::string>{"render", "render", "timeline"}));
    EXPECT_EQ(stretches, (std::vector<Stretch>{{0, 0, 512}}));

    events.clear();
    tap->setPreRender(true);
    EXPECT_TRUE(tap->preRender());
    EXPECT_EQ(tap->actionFlags(), kAudioUnitRenderAction_PreRender);
    render(1024, 512);
    EXPECT_EQ(events, (std::vector<std::string>{"timeline", "render"}));
    // The timeline has moved 512 frames since its start while the render's stamp is 1024.
    // `stretches` was not cleared, hence back().
    EXPECT_EQ(stretches.back(), (Stretch{512, 0, 512}));
    tap->setPreRender(false);
    EXPECT_EQ(tap->actionFlags(), kAudioUnitRenderAction_PostRender);
}

TEST_F(RenderTaps, ARemovedTimelineTapHearsNoMoreRenders)
{
    int calls = 0;
    auto tap = SXTimelineTap::make(
        std::shared_ptr<AUAudioUnit>(unit),
        [&](SXTimeline *, AudioTimeStamp *, std::uint32_t, std::uint32_t, AudioBufferList *) { ++calls; });
    // Comes before the start and makes no call; the render at 64 is the one counted below.
    render(0, 64);
    SXTimelineStart(tap->timeline());
    render(64, 64);
    tap.reset();
    render(128, 64); // no longer heard
    EXPECT_EQ(calls, 1);
}

} // namespace
