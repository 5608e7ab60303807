// Throwing property access, closure listeners and statuses as errors.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/CoreAudio/AudioUnit+Sonorix.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "support/ThrownError.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Switches logging on for the tests that read messages, and restores the defaults afterwards
// because the settings are shared by the whole process.
struct Helpers : ::testing::Test {
    Helpers() { SXSettings::setEnableLogging(true); }
    ~Helpers() override { SXSettings::resetToDefaults(); }

    static bool logged(const LogCapture &capture, const std::string &text)
    {
        const auto messages = capture.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string &m) { return m.find(text) != std::string::npos; });
    }

    std::shared_ptr<AUAudioUnit> unit = AUAudioUnit::make<AUAudioUnit>(AudioComponentDescription{});
    // A bare pointer that owns nothing. The unit must stay declared above it, since members are
    // initialised in order of declaration.
    AudioUnit handle = unit.get();
};

TEST_F(Helpers, CheckThrowsEveryStatusButZeroAsItsCode)
{
    EXPECT_NO_THROW(check(noErr));
    // The plain 1 shows that positive statuses throw as well, not only the platform's negative
    // codes.
    for (OSStatus status : {kAudioUnitErr_InvalidProperty, kAudio_ParamError, OSStatus(1)}) {
        const NSError error = sxtest::thrownError([&] { check(status); });
        EXPECT_EQ(error.domain(), NSOSStatusErrorDomain);
        EXPECT_EQ(error.code(), status);
        EXPECT_TRUE(error.userInfo().empty());
    }
}

TEST_F(Helpers, ValuesReadAndWriteThroughTheSizeTheUnitGives)
{
    setValue<std::uint32_t>(handle, 1024, kAudioUnitProperty_MaximumFramesPerSlice);
    EXPECT_EQ(getValue<std::uint32_t>(handle, kAudioUnitProperty_MaximumFramesPerSlice), 1024u);
    EXPECT_EQ(getValue<double>(handle, kAudioUnitProperty_TailTime), 0.0);
    // The pair is the size in bytes and whether the property can be written.
    EXPECT_EQ(getPropertyInfo(handle, kAudioUnitProperty_BypassEffect), std::make_pair(std::uint32_t(4), true));
}

TEST_F(Helpers, FailuresThrowThePlatformStatus)
{
    struct Case {
        std::function<void()> operation;
        OSStatus status;
    };
    // In order: an unknown property, a write to a read-only one, a size of 4 bytes where a double
    // takes 8, and a null unit.
    const Case cases[] = {
        {[&] { getValue<std::uint32_t>(handle, 4242); }, kAudioUnitErr_InvalidProperty},
        {[&] { setValue<double>(handle, 1.0, kAudioUnitProperty_TailTime); }, kAudioUnitErr_PropertyNotWritable},
        {[&] { getProperty<double>(handle, kAudioUnitProperty_TailTime, 4); }, kAudio_ParamError},
        {[&] { getPropertyInfo(nullptr, kAudioUnitProperty_TailTime); }, kAudio_ParamError},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sxtest::thrownError(c.operation).code(), c.status);
    }
}

TEST_F(Helpers, AListenerHearsTheUnitAndPropertyOfEachChangeUntilRemoved)
{
    std::vector<std::pair<AudioUnit, AudioUnitPropertyID>> heard;
    {
        // The closure outlives the listener object while it is registered.
        AudioUnitPropertyListener listener([&](AudioUnit u, AudioUnitPropertyID id) { heard.emplace_back(u, id); });
        // The listener goes out of scope right after this, and the change made below must still
        // reach its closure.
        add(handle, listener, kAudioUnitProperty_MaximumFramesPerSlice);
    }
    setValue<std::uint32_t>(handle, 1024, kAudioUnitProperty_MaximumFramesPerSlice);
    setValue<std::uint32_t>(handle, 1, kAudioUnitProperty_BypassEffect);
    // Two properties were changed but only one was registered, so the bypass change goes unheard.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, handle);
    EXPECT_EQ(heard[0].second, kAudioUnitProperty_MaximumFramesPerSlice);

    AudioUnitPropertyListener second([&](AudioUnit u, AudioUnitPropertyID id) { heard.emplace_back(u, id); });
    add(handle, second, kAudioUnitProperty_BypassEffect);
    // Removed before the next change, so the count stays at 1. The first listener is still
    // registered, but for the other property.
    remove(handle, second, kAudioUnitProperty_BypassEffect);
    setValue<std::uint32_t>(handle, 0, kAudioUnitProperty_BypassEffect);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(Helpers, FailedRegistrationsLogAndThrow)
{
    AudioUnitPropertyListener listener([](AudioUnit, AudioUnitPropertyID) {});
    {
        // Each block has a capture of its own, so a message from one cannot satisfy the check in
        // the other.
        LogCapture capture;
        // The listener was never added, so removing it fails with a status instead of passing
        // silently.
        EXPECT_EQ(sxtest::thrownError([&] { remove(handle, listener, kAudioUnitProperty_BypassEffect); }).code(),
                  kAudio_ParamError);
        EXPECT_TRUE(logged(capture, "Error Removing Property Listener"));
    }
    {
        LogCapture capture;
        EXPECT_EQ(sxtest::thrownError([&] { add(nullptr, listener, kAudioUnitProperty_BypassEffect); }).code(),
                  kAudio_ParamError);
        EXPECT_TRUE(logged(capture, "Error Adding Property Listener"));
    }
}

} // namespace
