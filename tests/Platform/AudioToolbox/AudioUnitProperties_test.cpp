// Unit properties by number: info, reads, writes, their refusals, and listeners.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Platform/AudioToolbox/AudioUnitProperties.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Has a tail time that tests can recognise; 1.5 is exact in binary, so it can be compared for
// equality.
class TailUnit : public AUAudioUnit {
  public:
    double tailTime() const override { return 1.5; }
};

struct Heard {
    AudioUnit unit;
    AudioUnitPropertyID id;
};

// Listener that notes each call in the vector passed as user data. The pointer must be to a
// std::vector<Heard> that lives as long as the registration.
void record(void *userData, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement)
{
    static_cast<std::vector<Heard> *>(userData)->push_back({unit, id});
}

struct Properties : ::testing::Test {
    std::shared_ptr<TailUnit> unit = AUAudioUnit::make<TailUnit>(AudioComponentDescription{});
    // A plain pointer that does not keep the unit alive. It is declared after unit because it is
    // initialised from it.
    AudioUnit handle = unit.get();
};

TEST_F(Properties, InfoGivesSizeAndWritabilityOfEachKnownProperty)
{
    struct Case {
        AudioUnitPropertyID id;
        std::uint32_t size;
        bool writable;
    };
    // The two settable properties are 32-bit integers, the two time values are 64-bit floats that
    // can only be read.
    for (const Case c : {Case{kAudioUnitProperty_MaximumFramesPerSlice, 4, true},
                         Case{kAudioUnitProperty_BypassEffect, 4, true}, Case{kAudioUnitProperty_Latency, 8, false},
                         Case{kAudioUnitProperty_TailTime, 8, false}}) {
        SCOPED_TRACE(c.id);
        std::uint32_t size = 0;
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails.
        bool writable = !c.writable;
        ASSERT_EQ(AudioUnitGetPropertyInfo(handle, c.id, kAudioUnitScope_Global, 0, &size, &writable), noErr);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(writable, c.writable);
    }
}

TEST_F(Properties, RefusalsCarryTheirStatus)
{
    std::uint32_t size = 0;
    bool writable = false;
    EXPECT_EQ(AudioUnitGetPropertyInfo(handle, 9999, kAudioUnitScope_Global, 0, &size, &writable),
              kAudioUnitErr_InvalidProperty);
    EXPECT_EQ(AudioUnitGetPropertyInfo(nullptr, kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &size,
                                       &writable),
              kAudio_ParamError);
    // The property exists, but in the global scope; asking for it in the input scope is refused
    // for the scope, not for the number.
    EXPECT_EQ(AudioUnitGetPropertyInfo(handle, kAudioUnitProperty_TailTime, kAudioUnitScope_Input, 0, &size,
                                       &writable),
              kAudioUnitErr_InvalidScope);
    const double tail = 3;
    // The size of 8 is right, so the refusal can only come from the property being read-only.
    EXPECT_EQ(AudioUnitSetProperty(handle, kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &tail, 8),
              kAudioUnitErr_PropertyNotWritable);
    const std::uint16_t small = 1;
    // Two bytes are offered for a property of four.
    EXPECT_EQ(AudioUnitSetProperty(handle, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &small, 2),
              kAudio_ParamError);
    // On a read the size says how much room the caller has. Four bytes cannot hold the 8-byte tail
    // time, so the read is refused and not cut short.
    std::uint32_t room = 4;
    double out = 0;
    EXPECT_EQ(AudioUnitGetProperty(handle, kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &out, &room),
              kAudio_ParamError);
}

TEST_F(Properties, ReadsAndWritesReachTheUnit)
{
    const std::uint32_t frames = 1024, on = 1;
    ASSERT_EQ(AudioUnitSetProperty(handle, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                   &frames, 4),
              noErr);
    EXPECT_EQ(unit->maximumFramesToRender(), 1024u);
    ASSERT_EQ(AudioUnitSetProperty(handle, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, 4), noErr);
    EXPECT_TRUE(unit->shouldBypassEffect());

    double tail = 0;
    std::uint32_t size = 8;
    ASSERT_EQ(AudioUnitGetProperty(handle, kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &tail, &size),
              noErr);
    EXPECT_EQ(tail, 1.5);

    // From here on the frame limit is frozen. The write of 2048 must return a status and leave the
    // 1024 set earlier.
    unit->allocateRenderResources();
    const std::uint32_t more = 2048;
    EXPECT_EQ(AudioUnitSetProperty(handle, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                   &more, 4),
              kAudioUnitErr_Initialized);
    EXPECT_EQ(unit->maximumFramesToRender(), 1024u);
}

TEST_F(Properties, ListenersHearWritesOfTheirPropertyUntilRemoved)
{
    std::vector<Heard> heard;
    ASSERT_EQ(AudioUnitAddPropertyListener(handle, kAudioUnitProperty_BypassEffect, &record, &heard), noErr);
    const std::uint32_t frames = 256, on = 1;
    // A write to a property nobody listens to. If listeners were called for any write, the count
    // below would be 2.
    AudioUnitSetProperty(handle, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames, 4);
    AudioUnitSetProperty(handle, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, 4);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].unit, handle);
    EXPECT_EQ(heard[0].id, kAudioUnitProperty_BypassEffect);

    std::vector<Heard> other;
    // A listener is identified by its function together with its user data, so the same function
    // with another vector matches nothing. The real registration stays until the next call removes
    // it.
    EXPECT_EQ(AudioUnitRemovePropertyListenerWithUserData(handle, kAudioUnitProperty_BypassEffect, &record, &other),
              kAudio_ParamError);
    ASSERT_EQ(AudioUnitRemovePropertyListenerWithUserData(handle, kAudioUnitProperty_BypassEffect, &record, &heard),
              noErr);
    // Another successful write after the removal; the count must stay at 1.
    AudioUnitSetProperty(handle, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, 4);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(Properties, AListenerOfAUnitThatIsGoneIsNeverCalled)
{
    std::vector<Heard> heard;
    AudioUnitAddPropertyListener(handle, kAudioUnitProperty_BypassEffect, &record, &heard);
    // Destroys the unit while its listener is still registered. From here on handle points to
    // nothing and must not be used.
    unit.reset();
    // The new unit may get the memory address of the old one. A registration left behind under
    // that address would then be called by the write below.
    auto next = AUAudioUnit::make<TailUnit>(AudioComponentDescription{});
    const std::uint32_t on = 1;
    AudioUnitSetProperty(next.get(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, 4);
    EXPECT_TRUE(heard.empty());
}

} // namespace
