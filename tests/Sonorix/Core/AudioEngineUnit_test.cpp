// A unit running a whole engine: what the engine's graph makes, or the input when it cannot.

#include "tests/Sonorix/Core/EngineUnitTesting.hpp"

#include <gtest/gtest.h>

namespace {

struct EngineUnit : sxtest::GraphFixture {
    /// Renders cycles and compares each channel with gain × the tone.
    void expectToneTimes(double gain, int cycles = 4)
    {
        // The buffer holds exactly one 256-frame cycle and is reused, so each cycle must be
        // checked before the next render overwrites it.
        auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 256);
        // Counts tone frames across cycles: the second cycle is compared from tone frame 256. A
        // cycle that is repeated, dropped or restarted therefore fails, and the tone must be at
        // frame 0 when this is called.
        std::int64_t frame = 0;
        for (int cycle = 0; cycle < cycles; ++cycle) {
            ASSERT_EQ(engine()->renderOffline(256, *buffer), AVAudioEngineManualRenderingStatus::success);
            for (std::uint32_t c = 0; c < 2; ++c) {
                for (std::int64_t i = 0; i < 256; ++i) {
                    // The comparison is exact. The product is taken in double and rounded once to
                    // float.
                    ASSERT_EQ(buffer->floatChannelData()[c][i], float(gain * sxtest::toneSample(frame + i, c)))
                        << "channel " << c << " frame " << frame + i;
                }
            }
            frame += 256;
        }
    }
};

TEST_F(EngineUnit, ARenderedCycleHoldsWhatTheEngineGraphMade)
{
    const auto unit = sxtest::playToneThroughEngineUnit(false, 256);
    EXPECT_TRUE(unit->audioEngine()->isRunning());
    EXPECT_TRUE(unit->audioEngine()->isInManualRenderingMode());
    EXPECT_EQ(unit->audioEngine()->manualRenderingMode(), AVAudioEngineManualRenderingMode::realtime);
    expectToneTimes(2.0);
}

TEST_F(EngineUnit, ACycleWithoutInputForTheEnginePassesTheInputThrough)
{
    // With true the unit's engine gets no input, so the expected gain falls from 2 to 1.
    sxtest::playToneThroughEngineUnit(true, 256);
    expectToneTimes(1.0);
}

TEST_F(EngineUnit, DeallocationStopsTheEngineAndLeavesManualRendering)
{
    const auto unit = sxtest::playToneThroughEngineUnit(false, 256);
    // This stops the outer engine; the checks below look at the unit's own engine, which has to
    // follow it.
    engine()->stop();
    EXPECT_FALSE(unit->audioEngine()->isRunning());
    EXPECT_FALSE(unit->audioEngine()->isInManualRenderingMode());
    // And allocation brings it back.
    engine()->start();
    EXPECT_TRUE(unit->audioEngine()->isRunning());
    expectToneTimes(2.0, 1);
}

TEST_F(EngineUnit, AFormatChangeTheEngineRefusesReturnsItsError)
{
    auto unit = AUAudioUnit::make<sxtest::BoostingEngineUnit>(AudioComponentDescription{});
    // Seeded with -1 so that the code check below passes only if setIOFormat wrote the error.
    NSError error("none", -1);
    // A running engine refuses the new format, so the same call succeeds only after the stop
    // below.
    unit->audioEngine()->start();
    EXPECT_FALSE(unit->setIOFormat(AVAudioFormat(48000.0, 2), &error));
    EXPECT_EQ(error.code(), kAudioEngineManualRenderingErrorInitialized);
    unit->audioEngine()->stop();
    EXPECT_TRUE(unit->setIOFormat(AVAudioFormat(48000.0, 2), &error));
    EXPECT_EQ(unit->audioEngine()->manualRenderingFormat(), AVAudioFormat(48000.0, 2));
    EXPECT_EQ(unit->audioEngine()->inputNode()->outputFormat(0), AVAudioFormat(48000.0, 2));
}

} // namespace
