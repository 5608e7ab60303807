// Parameter automation: points reach the unit's scheduler in the render they fall due in, at
// their frame; the table's limits, late points, start and stop; and the fader's gain points.

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Nodes/Mixing/SXFader.hpp"
#include "Sonorix/Sequencing/SXParameterAutomation.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The defaulted equality lets a test compare all that a render heard, order included, in one
// expectation.
struct Heard {
    AUEventSampleTime frame; // into the render
    AUParameterAddress address;
    AUValue value;
    AUAudioFrameCount ramp;
    friend bool operator==(const Heard &, const Heard &) = default;
};

// Keeps the parameter events each render receives, with their frame in that render.
class EventUnit : public AUAudioUnit {
  public:
    static inline const AudioComponentDescription kDescription{kAudioUnitType_Effect, fourCharCode("evnt"),
                                                               fourCharCode("test"), 0, 0};
    EventUnit()
    {
        outputs_ = std::make_shared<AUAudioUnitBusArray>(
            *this, AUAudioUnitBusType::output, std::vector{AUAudioUnitBus::make(AVAudioFormat(44100.0, 2))});
    }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() override { return outputs_; }
    AUInternalRenderBlock internalRenderBlock() override
    {
        // The events form a linked list through head.next. Each is read as a parameter event
        // without looking at its type, which holds as long as the tests schedule nothing else to
        // this unit. The block captures `this`, so the unit has to outlive it.
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *stamp, AUAudioFrameCount,
                      std::int64_t, AudioBufferList *, const AURenderEvent *events,
                      const AURenderPullInputBlock &) -> OSStatus {
            for (const AURenderEvent *e = events; e; e = e->head.next) {
                // The event carries an absolute sample time. Less the render's own start it is the
                // frame: 1,262 in the render at 1,024 gives 238.
                heard.push_back({e->parameter.eventSampleTime - AUEventSampleTime(stamp->mSampleTime),
                                 e->parameter.parameterAddress, e->parameter.value,
                                 e->parameter.rampDurationSampleFrames});
            }
            return noErr;
        };
    }
    std::vector<Heard> heard;

  private:
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
};

struct Automation : ::testing::Test {
    Automation()
    {
        // Manual time makes host times depend on the tests alone. render() derives its host time
        // from the sample time, so the two clocks agree.
        HostClock::useManualTime(0);
        AUAudioUnit::registerSubclass<EventUnit>(EventUnit::kDescription, "Event Unit", 1);
        // The next line dereferences `node`, so the completion handler has to have run by the time
        // instantiate returns. The subclass is registered first, since the description is looked
        // up here.
        AVAudioUnit::instantiate(EventUnit::kDescription, {},
                                 [&](std::shared_ptr<AVAudioUnit> made, auto) { node = std::move(made); });
        unit = std::dynamic_pointer_cast<EventUnit>(node->audioUnit());
        unit->allocateRenderResources();
        automation = SXParameterAutomation::make(unit, node);
    }
    ~Automation() override
    {
        // The automation goes while the unit and node it was made from still live. Moving the
        // clock on and draining the main queue then lets work still waiting there run inside this
        // test, before real time returns for the next one.
        automation.reset();
        HostClock::advance(1.0);
        DispatchQueue::runMainUntilIdle();
        HostClock::useRealTime();
    }
    /// One 512-frame render at the sample; what the unit heard in it.
    std::vector<Heard> render(double sampleTime)
    {
        // Cleared first, so the result holds this render's events only, not those of earlier ones.
        unit->heard.clear();
        std::vector<float> samples(1024);
        AudioBufferList list;
        list.mNumberBuffers = 2;
        // Two mono buffers of 512 floats, 2,048 bytes each, share one vector of 1,024 samples: the
        // first half is the left channel, the second the right.
        list.mBuffers[0] = {1, 2048, samples.data()};
        list.mBuffers[1] = {1, 2048, samples.data() + 512};
        AudioTimeStamp stamp;
        stamp.mSampleTime = sampleTime;
        stamp.mHostTime = HostClock::hostTimeForSeconds(sampleTime / 44100.0);
        stamp.mFlags = kAudioTimeStampSampleHostTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        // No input block is given, as the unit's render block never pulls input.
        EXPECT_EQ(unit->renderBlock()(&flags, &stamp, 512, 0, &list, nullptr), noErr);
        return unit->heard;
    }
    std::shared_ptr<AVAudioUnit> node;
    std::shared_ptr<EventUnit> unit;
    std::shared_ptr<SXParameterAutomation> automation;
    LogCapture log;
};

TEST_F(Automation, PointsGoOutInTheRenderTheyFallDueInAtTheirFrame)
{
    ASSERT_TRUE(automation);
    EXPECT_TRUE(automation->tap()->preRender());
    automation->addPoint(1, 0.5f, 0, 0, 512);  // the start moment
    automation->addPoint(2, 0.25f, 700, 0, 0); // the next render (time 412 on), frame 288
    automation->addPoint(3, 0.75f, 700, 0, 0); // same frame: table order
    automation->addPoint(4, 1.0f, 650, 0, 0);  // earlier in that render
    // An immediate point belongs to no place on the timeline: it goes out at frame 0 of the first
    // render after the start, ahead of the point at the start moment, 100 frames in.
    automation->addPoint(5, 2.0f, AUEventSampleTimeImmediate, 0, 0);
    render(0);
    // Started 100 frames into the next render.
    automation->startAutomationAt(AVAudioTime(AVAudioFramePosition(612), 44100.0), std::nullopt);
    EXPECT_EQ(render(512), (std::vector<Heard>{{0, 5, 2.0f, 0}, {100, 1, 0.5f, 512}}));
    // Frames are the start plus the point's time less the render's start: 612 + 650 - 1,024 = 238
    // and 612 + 700 - 1,024 = 288. They come in time order although the point at 650 was added
    // last; only equal frames fall back on table order.
    EXPECT_EQ(render(1024), (std::vector<Heard>{{238, 4, 1.0f, 0}, {288, 2, 0.25f, 0}, {288, 3, 0.75f, 0}}));
    EXPECT_TRUE(render(1536).empty());
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(automation->point(i).triggered) << i;
    }
    EXPECT_EQ(automation->anchorTime()->sampleTime(), 612);
}

TEST_F(Automation, ALatePointGoesOutAtOnceAndOnlyOnce)
{
    render(0);
    automation->startAutomationAt(AVAudioTime(AVAudioFramePosition(0), 44100.0), std::nullopt);
    render(512);
    render(1024);
    automation->addPoint(7, 0.1f, 10, 0, 0); // long past
    // Timeline sample 10 passed two renders ago, so the point is moved to frame 0 instead of being
    // dropped. The empty render after it shows that it is marked as sent.
    EXPECT_EQ(render(1536), (std::vector<Heard>{{0, 7, 0.1f, 0}}));
    EXPECT_TRUE(render(2048).empty());
}

TEST_F(Automation, TheTableHoldsTwoThousandAndFortySevenPoints)
{
    for (int i = 0; i < SXParameterAutomation::kMaximumPoints; ++i) {
        automation->addPoint(0, 0, i + 1, 0, 0);
    }
    // Filling the table to its last place logs nothing. The next point is refused with the
    // message, and the count stays.
    EXPECT_TRUE(log.messages().empty());
    automation->addPoint(0, 0, 1, 0, 0);
    EXPECT_EQ(automation->numberOfPoints(), 2047);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Max number of points was reached."}));
}

TEST_F(Automation, ValidationMovesLatePointsButNotThoseAtZeroOrImmediate)
{
    // Against a current time of 5,000 the first two are late. 0 stands for the start moment, and
    // the immediate constant is a large negative number, so a bare "earlier than now" test would
    // wrongly move both.
    for (const std::int64_t t : {std::int64_t(1000), std::int64_t(4999), std::int64_t(0), std::int64_t(6000),
                                 AUEventSampleTimeImmediate}) {
        automation->addPoint(0, 0, t, 0, 0);
    }
    testing::internal::CaptureStdout();
    automation->validatePoints(AVAudioTime(AVAudioFramePosition(5000), 44100.0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "→→→ Adjusted late point's time to 5000.000000 was 1000\n"
              "→→→ Adjusted late point's time to 5000.000000 was 4999\n");
    std::vector<std::int64_t> times;
    for (int i = 0; i < 5; ++i) {
        times.push_back(automation->point(i).sampleTime);
    }
    EXPECT_EQ(times, (std::vector<std::int64_t>{5000, 5000, 0, 6000, AUEventSampleTimeImmediate}));
}

TEST_F(Automation, StartingTwiceOnlyLogsAndStoppingEmptiesTheTableEvenWhenStopped)
{
    automation->addPoint(1, 1, 100, 0, 0);
    automation->stopAutomation();
    EXPECT_EQ(automation->numberOfPoints(), 0);
    // Stopping resets the slots as well as the count: address 1 reads 0 again.
    EXPECT_EQ(automation->point(0).address, 0u);

    render(0);
    automation->startAutomationAt(std::nullopt, AVAudioTime(AVAudioFramePosition(44100), 44100.0));
    EXPECT_EQ(automation->endTime(), 44100);
    // Drops whatever the first start logged, so that the comparison below sees the second start
    // alone.
    log.clear();
    automation->startAutomationAt(std::nullopt, std::nullopt);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"startAutomationAt() Timeline is already running"}));
    // The second start passed no end time. That the first one's is still there shows the call
    // changed nothing.
    EXPECT_EQ(automation->endTime(), 44100);
    automation->addPoint(1, 1, AUEventSampleTimeImmediate, 0, 0);
    automation->stopAutomation();
    // The immediate point was due in this very render, but the stop emptied the table before it.
    EXPECT_TRUE(render(512).empty());
    EXPECT_FALSE(SXTimelineIsStarted(automation->tap()->timeline()));
}

// ---------------------------------------------------------------------------------------------
// The fader's gain points

struct FaderAutomation : sxtest::GraphFixture {
    FaderAutomation()
    {
        SXManager::setOutput(fader);
        startOffline(512);
        fader->start();
    }
    std::vector<float> left(int cycles)
    {
        // Collects the left channel of consecutive 512-frame buffers, so an index into the result
        // counts frames since the call.
        std::vector<float> samples;
        auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 512);
        for (int i = 0; i < cycles; ++i) {
            EXPECT_EQ(engine()->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
            samples.insert(samples.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + 512);
        }
        return samples;
    }
    // Has to stay declared before `fader`, whose initializer takes it: members are initialized in
    // the order of declaration.
    std::shared_ptr<sxtest::ToneNode> tone = std::make_shared<sxtest::ToneNode>();
    std::shared_ptr<SXFader> fader = SXFader::make(tone);
};

TEST_F(FaderAutomation, GainPointsPlayAtTheirTimesAndNoneAfterDetach)
{
    ASSERT_TRUE(fader->parameterAutomation());
    fader->addAutomationPoint(0.0, 1000, 0, 0, 1.0);
    EXPECT_EQ(fader->parameterAutomation()->numberOfPoints(), 3); // taper, then both gains
    EXPECT_EQ(fader->parameterAutomation()->point(0).address, 2u);
    // With no start time given, the timeline begins with the first buffer rendered below, so time
    // 1,000 is out[1000], frame 488 of the second buffer.
    fader->startAutomation(std::nullopt, std::nullopt);
    const auto out = left(4);
    // The ten frames just before the point still carry the tone at full gain, so the gain neither
    // drops early nor fades towards the point.
    for (std::size_t i = 990; i < 1000; ++i) {
        EXPECT_NEAR(out[i], sxtest::toneSample(std::int64_t(i), 0), 1e-6) << i;
    }
    EXPECT_EQ(sxtest::peak(std::span(out).subspan(1000)), 0.0) << "silent from frame 1000 on";
    fader->stopAutomation();
    EXPECT_EQ(fader->parameterAutomation()->numberOfPoints(), 0);

    fader->detach();
    EXPECT_FALSE(fader->parameterAutomation());
    fader->addAutomationPoint(1.0, 0, 0, 0); // nowhere to go: ignored
    fader->startAutomation(std::nullopt, std::nullopt);
}

} // namespace
