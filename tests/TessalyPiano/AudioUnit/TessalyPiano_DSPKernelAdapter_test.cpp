/*
 * Calls the adapter's render block as an audio host would and checks samples, status codes and
 * event order. The fixture allocates render resources first; a test then passes an output buffer
 * list and a pull block, and reads the result from its own vectors or from the pointers written
 * into the list. A recording kernel shows how a cycle is split around timed events. Pull counters
 * and sentinel samples reveal calls and writes that must not happen.
 */
#include "TessalyPiano/AudioUnit/TessalyPiano_DSPKernelAdapter.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr AUAudioFrameCount kFrames = 64;

// The fill value -9 lies outside the ramp's range, so an untouched sample is recognisable. With
// 1024 samples, a channel has room even for the 513 frames requested below, which leaves the
// adapter's own limit as the reason for that refusal.
struct Channels {
    std::vector<float> left = std::vector<float>(1024, -9.0f);
    std::vector<float> right = std::vector<float>(1024, -9.0f);
    // The list borrows the vectors' memory: this object must outlive it, and the vectors must not
    // be resized while it is in use.
    AudioBufferList list() // host memory
    {
        AudioBufferList l;
        l.mNumberBuffers = 2;
        l.mBuffers[0] = {1, uint32_t(left.size() * sizeof(float)), left.data()};
        l.mBuffers[1] = {1, uint32_t(right.size() * sizeof(float)), right.data()};
        return l;
    }
};

// Input: a ramp on the left, its negative on the right.
AURenderPullInputBlock rampInput(int *pulls)
{
    // The counter is captured as a pointer, so it must outlive the block. Samples go into the
    // buffers the caller passes, which need two channels with memory behind them.
    return [pulls](AudioUnitRenderActionFlags *, const AudioTimeStamp *, AUAudioFrameCount frames, std::int64_t,
                   AudioBufferList *input) -> OSStatus {
        ++*pulls;
        for (AUAudioFrameCount i = 0; i < frames; ++i) {
            static_cast<float *>(input->mBuffers[0].mData)[i] = float(i) / 100.0f;
            static_cast<float *>(input->mBuffers[1].mData)[i] = -float(i) / 100.0f;
        }
        return noErr;
    };
}

class KernelAdapter : public ::testing::Test {
  protected:
    void SetUp() override { adapter.allocateRenderResources(); }
    TessalyPiano_DSPKernelAdapter adapter;
    AudioTimeStamp time{};
};

TEST_F(KernelAdapter, StartsStereoAt44100WithRoomForEightChannels)
{
    EXPECT_EQ(adapter.maximumFramesToRender(), 512u);
    EXPECT_EQ(adapter.kernel().chanCount, 2);
    EXPECT_FLOAT_EQ(adapter.kernel().sampleRate, 44100.0f);
    EXPECT_EQ(adapter.outputBus()->maximumChannelCount(), 8u);
    EXPECT_EQ(adapter.inputBus()->maximumChannelCount(), 8u);
    EXPECT_FALSE(adapter.shouldBypassEffect());
}

TEST_F(KernelAdapter, CopiesInputToHostMemoryBypassedOrNot)
{
    for (bool bypass : {false, true}) {
        adapter.setShouldBypassEffect(bypass);
        // Fresh output in both passes keeps samples of the first from satisfying the second.
        Channels out;
        AudioBufferList list = out.list();
        int pulls = 0;
        ASSERT_EQ(adapter.internalRenderBlock()(nullptr, &time, kFrames, 0, &list, nullptr, rampInput(&pulls)),
                  noErr);
        EXPECT_EQ(pulls, 1);
        for (AUAudioFrameCount i = 0; i < kFrames; ++i) {
            ASSERT_FLOAT_EQ(out.left[i], float(i) / 100.0f) << i;
            ASSERT_FLOAT_EQ(out.right[i], -float(i) / 100.0f) << i;
        }
        EXPECT_FLOAT_EQ(out.left[kFrames], -9.0f) << "nothing written past the frame count";
    }
}

TEST_F(KernelAdapter, WithoutHostMemoryTheOutputIsTheInputBuffers)
{
    // No sample memory is attached here, so the render call has to fill in the pointers. Sample 10
    // of the ramp is 10 / 100 = 0.1, and the sign tells the channels apart.
    AudioBufferList list;
    list.mNumberBuffers = 2;
    int pulls = 0;
    ASSERT_EQ(adapter.internalRenderBlock()(nullptr, &time, kFrames, 0, &list, nullptr, rampInput(&pulls)), noErr);
    ASSERT_NE(list.mBuffers[0].mData, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float *>(list.mBuffers[0].mData)[10], 0.1f);
    EXPECT_FLOAT_EQ(static_cast<float *>(list.mBuffers[1].mData)[10], -0.1f);
}

TEST_F(KernelAdapter, RefusesTooManyFramesAndAMissingInput)
{
    Channels out;
    AudioBufferList list = out.list();
    int pulls = 0;
    // 513 is one frame above the maximum of 512. The pull count of zero shows that the size is
    // checked before input is requested.
    EXPECT_EQ(adapter.internalRenderBlock()(nullptr, &time, 513, 0, &list, nullptr, rampInput(&pulls)),
              kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ(pulls, 0);
    EXPECT_FLOAT_EQ(out.left[0], -9.0f) << "a refused call touches no buffer";

    // An empty pull block gives a status instead of being called. An error from a pull block, as
    // with -42 below, comes back unchanged.
    EXPECT_EQ(adapter.internalRenderBlock()(nullptr, &time, kFrames, 0, &list, nullptr, {}),
              kAudioUnitErr_NoConnection);

    const AURenderPullInputBlock failing = [](AudioUnitRenderActionFlags *, const AudioTimeStamp *,
                                              AUAudioFrameCount, std::int64_t,
                                              AudioBufferList *) -> OSStatus { return -42; };
    EXPECT_EQ(adapter.internalRenderBlock()(nullptr, &time, kFrames, 0, &list, nullptr, failing), -42);
}

// Records the segments it renders and the events it is handed, in order.
struct RecordingKernel final : TessalyPiano::DSPKernel {
    std::vector<std::string> log;
    void process(AUAudioFrameCount count, AUAudioFrameCount offset) noexcept override
    {
        log.push_back("process " + std::to_string(offset) + "+" + std::to_string(count));
    }
    void handleMIDIEvent(const AUMIDIEvent &e) noexcept override { log.push_back("midi " + std::to_string(e.data[1])); }
    void handleParameterEvent(const AUParameterEvent &e) noexcept override
    {
        log.push_back("parameter " + std::to_string(e.parameterAddress));
    }
};

// The cycle covers samples 1000 to 1063. The event at 990 is handled at once, the first at 1010
// ends a segment of 10 frames, and the second at 1010 follows with no empty segment between. The
// ramp at 1030 cuts the audio after 20 more frames but reaches no handler. The event at 1064 comes
// after the last 34 frames.
TEST(KernelEventWalk, CutsTheCycleAtEventTimesAndSkipsRamps)
{
    std::array<AURenderEvent, 5> events{};
    events[0].MIDI = {&events[1], 990, AURenderEventType::MIDI, 0, 3, 0, {0x90, 1, 100}}; // before the cycle
    events[1].MIDI = {&events[2], 1010, AURenderEventType::MIDI, 0, 3, 0, {0x90, 2, 100}};
    events[2].parameter = {&events[3], 1010, AURenderEventType::Parameter, {}, 0, 7, 0.5f};
    events[3].parameter = {&events[4], 1030, AURenderEventType::ParameterRamp, {}, 16, 8, 0.25f};
    events[4].MIDI = {nullptr, 1064, AURenderEventType::MIDI, 0, 3, 0, {0x80, 3, 0}}; // at the cycle's end
    RecordingKernel kernel;
    const AudioTimeStamp time{1000.0, 0, 1.0, kAudioTimeStampSampleTimeValid};
    kernel.processWithEvents(&time, 64, events.data(), nullptr);
    const std::vector<std::string> expected{"midi 1",          "process 0+10", "midi 2", "parameter 7",
                                            "process 10+20",   "process 30+34", "midi 3"};
    EXPECT_EQ(kernel.log, expected);
}

TEST_F(KernelAdapter, ParametersAreReadButNotKept)
{
    auto parameter = AUParameterTree::createParameter("p", "P", 3, 0, 1, AudioUnitParameterUnit::Generic);
    // 0.75 is inside the parameter's range of 0 to 1, so the zero read back is not the result of
    // clamping.
    adapter.setParameter(*parameter, 0.75f);
    EXPECT_EQ(adapter.valueForParameter(*parameter), 0.0f);
}

TEST(KernelAdapterLifetime, TheRenderBlockOutlivesTheAdapter)
{
    // Declared outside the inner scope so that it is called after the adapter's destructor has
    // run; the block must itself keep alive what it renders with.
    AUInternalRenderBlock block;
    {
        TessalyPiano_DSPKernelAdapter adapter;
        adapter.allocateRenderResources();
        block = adapter.internalRenderBlock();
    }
    Channels out;
    AudioBufferList list = out.list();
    AudioTimeStamp time{};
    int pulls = 0;
    EXPECT_EQ(block(nullptr, &time, kFrames, 0, &list, nullptr, rampInput(&pulls)), noErr);
    EXPECT_FLOAT_EQ(out.left[5], 0.05f);
}

} // namespace
