// Render-notify callbacks: called before and after each render of the unit, added and removed
// whole; and the unit's output stream format read as a property.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Platform/AudioToolbox/AudioUnitProperties.hpp"
#include "support/UnitRendering.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for a real unit: it notes the sample it finds in channel 0, then overwrites the
// buffers with 0.5. One recorded value therefore tells whether a moment lies before or after the
// render.
class StereoUnit : public AUAudioUnit {
  public:
    StereoUnit()
    {
        outputs_ = std::make_shared<AUAudioUnitBusArray>(
            *this, AUAudioUnitBusType::output, std::vector{AUAudioUnitBus::make(AVAudioFormat(48000.0, 2))});
    }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() override { return outputs_; }
    AUInternalRenderBlock internalRenderBlock() override
    {
        // The block holds a bare this and dereferences heard without a null check, so the unit
        // must outlive the block and heard must be set before the first render.
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderEvent *,
                      const AURenderPullInputBlock &) -> OSStatus {
            // Has to run before the fill below; after it, the value noted would be 0.5 whatever
            // the caller had put in the buffers.
            heard->push_back({0, static_cast<float *>(output->mBuffers[0].mData)[0]});
            for (AudioBuffer &b : *output) {
                std::fill_n(static_cast<float *>(b.mData), frames, 0.5f);
            }
            return noErr;
        };
    }
    // (flags, first sample of channel 0 when called); flags 0: the render itself.
    std::vector<std::pair<AudioUnitRenderActionFlags, float>> *heard = nullptr;

  private:
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
};

using Heard = std::vector<std::pair<AudioUnitRenderActionFlags, float>>;

// Logs into whichever Heard the registration passed as refCon, so the same function can serve
// several registrations with separate logs. Any other type behind refCon would break the cast.
OSStatus record(void *refCon, AudioUnitRenderActionFlags *flags, const AudioTimeStamp *, std::uint32_t bus,
                std::uint32_t frames, AudioBufferList *data)
{
    EXPECT_EQ(bus, 0u);
    EXPECT_EQ(frames, 64u);
    static_cast<Heard *>(refCon)->push_back({*flags, static_cast<float *>(data->mBuffers[0].mData)[0]});
    return noErr;
}

// The constructor body runs once both members exist, so the address of heard is valid although it
// is declared after unit. Unit and callbacks can then share one log, which shows their relative
// order.
struct RenderNotify : ::testing::Test {
    RenderNotify() { unit->heard = &heard; }
    std::shared_ptr<StereoUnit> unit = AUAudioUnit::make<StereoUnit>(AudioComponentDescription{});
    Heard heard;
};

TEST_F(RenderNotify, EachCallbackHearsPreRenderBeforeAndPostRenderAfterTheRender)
{
    Heard other;
    ASSERT_EQ(AudioUnitAddRenderNotify(unit.get(), &record, &heard), noErr);
    ASSERT_EQ(AudioUnitAddRenderNotify(unit.get(), &record, &other), noErr);
    sxtest::renderCycle(*unit, 64, 0);
    // The helper fills its buffers with 1 before the call; the unit writes 0.5.
    EXPECT_EQ(heard, (Heard{{kAudioUnitRenderAction_PreRender, 1.0f},
                            {0, 1.0f},
                            {kAudioUnitRenderAction_PostRender, 0.5f}}));
    // No {0, 1.0f} entry here: the unit writes its own entry to heard, not to this log.
    EXPECT_EQ(other,
              (Heard{{kAudioUnitRenderAction_PreRender, 1.0f}, {kAudioUnitRenderAction_PostRender, 0.5f}}));
}

TEST_F(RenderNotify, RemovingTakesOneRegistrationAndRefusesAnUnknownOne)
{
    ASSERT_EQ(AudioUnitAddRenderNotify(unit.get(), &record, &heard), noErr);
    // A registration is matched by function and refCon together, so the right function with
    // another refCon is refused and removes nothing.
    EXPECT_EQ(AudioUnitRemoveRenderNotify(unit.get(), &record, nullptr), kAudio_ParamError);
    ASSERT_EQ(AudioUnitRemoveRenderNotify(unit.get(), &record, &heard), noErr);
    EXPECT_EQ(AudioUnitRemoveRenderNotify(unit.get(), &record, &heard), kAudio_ParamError);
    sxtest::renderCycle(*unit, 64, 0);
    EXPECT_EQ(heard, (Heard{{0, 1.0f}}));
    EXPECT_EQ(AudioUnitAddRenderNotify(nullptr, &record, &heard), kAudio_ParamError);
    EXPECT_EQ(AudioUnitAddRenderNotify(unit.get(), nullptr, &heard), kAudio_ParamError);
}

TEST_F(RenderNotify, TheStreamFormatOfOutputElementZeroIsReadable)
{
    AudioStreamBasicDescription format;
    // Carries the buffer's capacity in and the size written out, so it must be set before the
    // call.
    std::uint32_t size = sizeof format;
    ASSERT_EQ(AudioUnitGetProperty(unit.get(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                   &format, &size),
              noErr);
    // One 8-byte sample rate plus eight 4-byte fields: 8 + 32 = 40.
    EXPECT_EQ(size, 40u);
    EXPECT_EQ(format.mSampleRate, 48000.0);
    EXPECT_EQ(format.mChannelsPerFrame, 2u);
    // Non-interleaved data has one channel per buffer, so a frame is one 4-byte float there, not 8
    // bytes for two channels.
    EXPECT_EQ(format.mBytesPerFrame, 4u);
    EXPECT_NE(format.mFormatFlags & kAudioFormatFlagIsNonInterleaved, 0u);

    // The wrong scope, or an element past the single output bus, is an invalid property rather
    // than a bad parameter.
    for (const auto &[scope, element] :
         {std::pair{kAudioUnitScope_Global, 0u}, std::pair{kAudioUnitScope_Output, 1u},
          std::pair{kAudioUnitScope_Input, 0u}}) {
        EXPECT_EQ(
            AudioUnitGetProperty(unit.get(), kAudioUnitProperty_StreamFormat, scope, element, &format, &size),
            kAudioUnitErr_InvalidProperty);
    }
    const auto busless = AUAudioUnit::make<AUAudioUnit>(AudioComponentDescription{});
    EXPECT_EQ(AudioUnitGetProperty(busless.get(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                   &format, &size),
              kAudioUnitErr_InvalidProperty);
    // One byte less than the 40 needed: the call fails instead of writing a truncated format.
    size = 39;
    EXPECT_EQ(AudioUnitGetProperty(unit.get(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                   &format, &size),
              kAudio_ParamError);
}

} // namespace
