// The callback instrument: scheduled three-byte events reach the application's function in
// the render call that covers them, the node's notes at once; the sound stays silent.

#include "Sonorix/Sequencing/Sequencer/SXCallbackInstrument.hpp"
#include "support/UnitRendering.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Call = std::tuple<int, int, int>;

// Each test gets a fresh instrument whose callback appends its three bytes to `calls` in the order
// they come, so comparing the vector checks the count, the order and the data at once.
struct CallbackInstrument : sxtest::GraphFixture {
    CallbackInstrument()
    {
        instrument->setCallback([this](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
            calls.emplace_back(s, d1, d2);
        });
    }
    void schedule(std::initializer_list<std::uint8_t> bytes, AUEventSampleTime offset)
    {
        // The vector dies when this function returns and the render comes later, so the block has
        // to take the bytes over during the call.
        const std::vector<std::uint8_t> data(bytes);
        // Added to the immediate time, the offset counts frames from the start of the next render.
        unit().scheduleMIDIEventBlock()(AUEventSampleTimeImmediate + offset, 0, std::int64_t(data.size()),
                                        data.data());
    }
    SXCallbackInstrumentAudioUnit &unit() { return *instrument->internalAU; }

    std::shared_ptr<SXCallbackInstrument> instrument = SXCallbackInstrument::make();
    std::vector<Call> calls;
};

TEST_F(CallbackInstrument, IsAnInstrumentUnitOfItsOwnDescription)
{
    ASSERT_NE(instrument->internalAU, nullptr);
    EXPECT_EQ(instrument->avAudioUnit()->audioComponentDescription(),
              (AudioComponentDescription{kAudioUnitType_MusicDevice, fourCharCode("clbk"), fourCharCode("Snrx"), 2, 0}));
    EXPECT_EQ(instrument->avAudioUnit()->name(), "Local SXCallbackInstrument");
    EXPECT_EQ(instrument->midiInstrument(), instrument->avAudioUnit());
    EXPECT_EQ(unit().outputBusses()->count(), 1u);
    EXPECT_EQ(unit().inputBusses()->count(), 0u);
}

TEST_F(CallbackInstrument, AScheduledEventCallsBackOnceAndTheOutputIsSilent)
{
    EXPECT_FALSE(unit().isSetUp());
    schedule({0x93, 0x40, 0x7F}, 100);
    schedule({0xC0, 0x05}, 10);                                           // two bytes: nothing
    unit().scheduleParameterBlock()(AUEventSampleTimeImmediate + 5, 0, 0, 1.0f); // no parameters
    // Starts as an error, so that noErr can only come from the render.
    OSStatus status = -1;
    const auto sound = sxtest::renderCycle(unit(), 512, 0, &status);
    EXPECT_EQ(status, noErr);
    EXPECT_TRUE(unit().isSetUp());
    // 0x93, 0x40, 0x7F are 147, 64, 127. The two-byte event was due earlier, at frame 10, yet adds
    // no entry, nor does the parameter event.
    EXPECT_EQ(calls, (std::vector<Call>{{147, 64, 127}}));
    EXPECT_TRUE(std::all_of(sound.begin(), sound.end(), [](float s) { return s == 0.0f; }));

    // The cycle at 512 covers offsets 0 to 511. Offset 700 falls 188 frames into the cycle at
    // 1,024.
    schedule({0x83, 0x40, 0x00}, 700); // due in the second cycle only
    sxtest::renderCycle(unit(), 512, 512);
    EXPECT_EQ(calls.size(), 1u);
    sxtest::renderCycle(unit(), 512, 1024);
    EXPECT_EQ(calls.back(), (Call{131, 64, 0}));
}

TEST_F(CallbackInstrument, PlayAndStopCallBackAtOnceOnChannelZero)
{
    instrument->play(60, 90, std::uint8_t(5), 0.25);
    instrument->stop(60);
    // No render runs between the calls, so the entries come from play and stop themselves. The
    // channel passed, 5, is not kept: 144 and 128 are note-on and note-off on channel 0, the
    // latter with velocity 0.
    EXPECT_EQ(calls, (std::vector<Call>{{144, 60, 90}, {128, 60, 0}}));
}

TEST_F(CallbackInstrument, WithoutACallbackNothingIsCalled)
{
    // The empty function replaces the recording one, which would fill `calls` if either path, at
    // once or scheduled, still reached it.
    instrument->setCallback({});
    instrument->play(60, 90, std::uint8_t(0), 0.0);
    schedule({0x90, 0x40, 0x7F}, 0);
    sxtest::renderCycle(unit(), 64, 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(CallbackInstrument, TheCallbackCanBeSwappedWhileTheRenderThreadUsesIt)
{
    std::atomic<bool> running{true};
    std::atomic<int> renderCalls{0};
    unit().allocateRenderResources();
    std::thread render([&] {
        double time = 0;
        while (running.load()) {
            const std::uint8_t on[3] = {0x90, 60, 100};
            unit().scheduleMIDIEventBlock()(AUEventSampleTimeImmediate, 0, 3, on);
            sxtest::renderCycle(unit(), 64, time);
            time += 64;
        }
    });
    // At least 2,000 swaps, then more until 50 calls were heard. The cap of a million ends the
    // loop even if the render thread never gets a call through.
    for (int i = 0; i < 2000 || (renderCalls.load() < 50 && i < 1000000); ++i) {
        // Each callable owns a heap block and reads it when called, so one destroyed by a swap
        // while the render thread is still in it would touch freed memory. payload[0] is i, never
        // negative, so each call counts one.
        instrument->setCallback([&renderCalls, payload = std::vector<int>(16, i)](std::uint8_t, std::uint8_t,
                                                                                 std::uint8_t) {
            renderCalls.fetch_add(payload[0] >= 0 ? 1 : 0);
        });
    }
    running.store(false);
    render.join();
    EXPECT_GT(renderCalls.load(), 0);
}

} // namespace
