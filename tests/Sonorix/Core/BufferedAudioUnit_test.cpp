/*
 * Runs the render block of BufferedAudioUnit directly, with no engine around it, to pin down whose
 * memory each cycle reads and writes. Probe subclasses fix the unit's options at compile time,
 * record the buffer lists handed to the process-events block, then let the base block do the work.
 * Host buffers come with or without memory and the pull block writes a known ramp, so both
 * pointers and sample values show which path was taken. Render resources must be allocated before
 * a cycle is rendered.
 */
#include "Sonorix/Core/BufferedAudioUnit.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr AUAudioFrameCount kFrames = 64;

// Remembers what the last cycle's process-events block was given.
struct Seen {
    // Borrowed pointers, null until the block has run. Tests follow them after render returns, so
    // the lists must outlive the cycle.
    AudioBufferList *in = nullptr;
    AudioBufferList *out = nullptr;
    float firstOutputSample = -1.0f;
};

template <bool input, bool inPlace, bool clear> class ProbeUnit : public BufferedAudioUnit {
  public:
    Seen seen;
    bool shouldAllocateInputBus() const override { return input; }
    bool shouldClearOutputBuffer() const override { return clear; }
    bool canProcessInPlace() const override { return inPlace; }
    ProcessEventsBlock processEventsBlock(const AVAudioFormat &format) override
    {
        // The base block is fetched once and copied into the wrapper. The wrapper also holds a
        // plain this, so it must not be called after the unit is gone.
        auto pass = BufferedAudioUnit::processEventsBlock(format);
        return [this, pass](AudioBufferList *in, AudioBufferList *out, const AudioTimeStamp *t,
                            AUAudioFrameCount n, const AURenderEvent *e) {
            // Recorded before pass runs, so the sample shows what the output held before the base
            // block wrote to it. This needs the output to have memory by now.
            seen = {in, out, static_cast<float *>(out->mBuffers[0].mData)[0]};
            pass(in, out, t, n, e);
        };
    }
};
using EffectUnit = ProbeUnit<true, false, false>;
using InPlaceUnit = ProbeUnit<true, true, false>;
using GeneratorUnit = ProbeUnit<false, true, true>;

const AudioComponentDescription description{kAudioUnitType_Effect, fourCharCode("bufu"), fourCharCode("Test"),
                                            0, 0};

// Channel c, frame i of the pulled input is 100 c + i + 1.
AURenderPullInputBlock rampInput(int *pulls = nullptr)
{
    // The counter is captured as a pointer and must outlive the block; null turns counting off.
    return [pulls](AudioUnitRenderActionFlags *, const AudioTimeStamp *, AUAudioFrameCount frames,
                   std::int64_t bus, AudioBufferList *list) -> OSStatus {
        EXPECT_EQ(bus, 0);
        if (pulls) {
            ++*pulls;
        }
        for (uint32_t c = 0; c < list->mNumberBuffers; ++c) {
            for (uint32_t i = 0; i < frames; ++i) {
                // Over 64 frames channel 0 spans 1 to 64 and channel 1 spans 101 to 164, so
                // swapped channels or silence cannot match.
                static_cast<float *>(list->mBuffers[c].mData)[i] = float(100 * c + i + 1);
            }
        }
        return noErr;
    };
}

// The list points into memory, so a copy of this struct would still refer to the original's
// samples.
struct HostBuffers {
    // Filled with 7 so that untouched memory is not mistaken for cleared output.
    std::vector<float> memory = std::vector<float>(2 * kFrames, 7.0f);
    AudioBufferList list;
    explicit HostBuffers(bool withData)
    {
        list.mNumberBuffers = 2;
        for (uint32_t c = 0; c < 2; ++c) {
            // One channel per buffer, 64 floats or 256 bytes each, with channel 1 starting at
            // float 64.
            list.mBuffers[c] = {1, kFrames * 4, withData ? memory.data() + c * kFrames : nullptr};
        }
    }
    // Reads through the list rather than memory, so it also follows pointers the unit filled in
    // for null ones.
    float at(uint32_t c, uint32_t i) const { return static_cast<const float *>(list.mBuffers[c].mData)[i]; }
};

OSStatus render(AUAudioUnit &unit, HostBuffers &host, const AURenderPullInputBlock &pull,
                AUAudioFrameCount frames = kFrames)
{
    AudioTimeStamp timestamp;
    AudioUnitRenderActionFlags flags = 0;
    return unit.renderBlock()(&flags, &timestamp, frames, 0, &host.list, pull);
}

TEST(BufferedAudioUnit, PassesPulledInputThroughIntoHostBuffers)
{
    auto unit = AUAudioUnit::make<EffectUnit>(description);
    unit->allocateRenderResources();
    HostBuffers host(true);
    const float *hostMemory = host.memory.data();
    ASSERT_EQ(render(*unit, host, rampInput()), noErr);
    EXPECT_EQ(host.list.mBuffers[0].mData, hostMemory) << "a host's own buffers are kept";
    EXPECT_EQ(host.at(0, 0), 1.0f);
    // The last frame of the last channel, 100 + 63 + 1 = 164, shows that the whole cycle was
    // copied.
    EXPECT_EQ(host.at(1, kFrames - 1), float(100 + kFrames));
    ASSERT_TRUE(unit->seen.in);
    EXPECT_EQ(static_cast<float *>(unit->seen.in->mBuffers[1].mData) -
                  static_cast<float *>(unit->seen.in->mBuffers[0].mData),
              std::ptrdiff_t(kFrames))
        << "channel k starts k × frameCount floats into the input storage";
}

TEST(BufferedAudioUnit, SuppliesStorageWhenTheHostGivesNone)
{
    auto inPlace = AUAudioUnit::make<InPlaceUnit>(description);
    inPlace->allocateRenderResources();
    HostBuffers host(false);
    ASSERT_EQ(render(*inPlace, host, rampInput()), noErr);
    EXPECT_EQ(host.list.mBuffers[1].mData, inPlace->seen.in->mBuffers[1].mData)
        << "in place: output is the input";
    EXPECT_EQ(host.at(1, 3), 104.0f);

    auto effect = AUAudioUnit::make<EffectUnit>(description);
    effect->allocateRenderResources();
    HostBuffers other(false);
    ASSERT_EQ(render(*effect, other, rampInput()), noErr);
    EXPECT_NE(other.list.mBuffers[0].mData, effect->seen.in->mBuffers[0].mData) << "own output storage";
    EXPECT_EQ(other.at(0, 5), 6.0f);
}

TEST(BufferedAudioUnit, GeneratorHasNoInputAndClearsItsOutput)
{
    auto unit = AUAudioUnit::make<GeneratorUnit>(description);
    EXPECT_EQ(unit->inputBusses()->count(), 0u);
    unit->allocateRenderResources();
    HostBuffers host(true);
    // A working pull block is passed although it should stay unused, so the count can prove that
    // it was not called.
    int pulls = 0;
    ASSERT_EQ(render(*unit, host, rampInput(&pulls)), noErr);
    EXPECT_EQ(pulls, 0) << "a generator never pulls";
    EXPECT_EQ(unit->seen.in, nullptr);
    EXPECT_EQ(unit->seen.firstOutputSample, 0.0f) << "cleared before the block runs";
    EXPECT_EQ(host.at(1, kFrames - 1), 0.0f) << "the default block writes silence without input";

    HostBuffers bare(false);
    // An empty pull block is accepted here because there is no input to fetch; the effect unit
    // refuses it.
    ASSERT_EQ(render(*unit, bare, {}), noErr);
    EXPECT_NE(bare.list.mBuffers[0].mData, nullptr) << "output storage even though it can process in place";
}

TEST(BufferedAudioUnit, Refusals)
{
    auto unit = AUAudioUnit::make<EffectUnit>(description);
    unit->allocateRenderResources();
    HostBuffers host(true);
    EXPECT_EQ(render(*unit, host, {}), kAudioUnitErr_NoConnection);
    EXPECT_EQ(render(*unit, host, [](auto...) { return OSStatus(-42); }), -42)
        << "the pull's failure is the result";
    // Must stay ahead of any successful render, since seen keeps its last values.
    EXPECT_EQ(unit->seen.out, nullptr) << "nothing rendered";
    // The host memory holds only 64 frames, so the refusal has to come before any sample is
    // written.
    EXPECT_EQ(render(*unit, host, rampInput(), 4097), kAudioUnitErr_TooManyFramesToProcess);
    // Only the count changes and the third entry is never filled in, so the unit must refuse on
    // the count alone.
    host.list.mNumberBuffers = 3;
    EXPECT_EQ(render(*unit, host, rampInput()), kAudio_ParamError)
        << "more buffers than the format has channels";
    unit->deallocateRenderResources();

    (*unit->inputBusses())[0]->setFormat(AVAudioFormat(44100, 1));
    try {
        // The input bus is now mono while the output bus keeps its format. The mismatch surfaces
        // here, as a thrown NSError, not when the bus format is set.
        unit->allocateRenderResources();
        ADD_FAILURE() << "a format mismatch must be refused";
    } catch (const NSError &error) {
        EXPECT_EQ(error.code(), kAudioUnitErr_FormatNotSupported);
    }
    // Resources were released above, so a true here could only come from the failed allocation.
    EXPECT_FALSE(unit->renderResourcesAllocated());
}

} // namespace
