// The microphone tracker: captured buffers tracked on the main queue at the microphone's
// own rate, from the first channel only.

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/Nodes/Analysis/SXMicrophoneTrackerEngine.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The start frame lets consecutive buffers continue one unbroken sine instead of each beginning at
// phase 0.
std::vector<float> tone(double frequency, double amplitude, double rate, std::size_t start,
                        std::size_t frames)
{
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = float(amplitude * std::sin(2 * M_PI * frequency * double(start + i) / rate));
    }
    return samples;
}

// Each test gets a fresh engine. The rate is set before the buffers are pushed, and hear returns
// only after settle, so the estimates can be read straight away. At 48 kHz the loop pushes 12
// buffers, 49152 frames, just over a second.
struct MicrophoneTracker : ::testing::Test {
    /// A second of a stereo capture, 4,096 frames a buffer: 440 Hz left, a louder 1 kHz right.
    void hear(double rate)
    {
        engine->microphone()->setSampleRate(rate);
        for (std::size_t start = 0; start < std::size_t(rate); start += 4096) {
            engine->microphone()->push(
                {tone(440, 0.5, rate, start, 4096), tone(1000, 0.9, rate, start, 4096)});
        }
        settle();
    }
    // The order matters: the microphone must finish delivering before the main queue is drained,
    // or work queued by a late buffer would still be waiting when the test reads the engine.
    void settle()
    {
        engine->microphone()->waitUntilDelivered();
        DispatchQueue::runMainUntilIdle();
    }
    std::shared_ptr<SXMicrophoneTrackerEngine> engine = SXMicrophoneTrackerEngine::make();
};

TEST_F(MicrophoneTracker, TracksTheFirstChannelAtTheMicrophonesRate)
{
    engine->start();
    // Two rates show that the microphone's own rate is used. Taking 48 kHz samples as 44.1 kHz
    // would turn 440 Hz into about 404 Hz, far outside the 4.4 Hz allowed.
    for (const double rate : {48000.0, 44100.0}) {
        SCOPED_TRACE(rate);
        hear(rate);
        EXPECT_NEAR(engine->frequency(), 440.0, 4.4);
        EXPECT_GT(engine->amplitude(), 0.1f);
    }
}

TEST_F(MicrophoneTracker, AnEmptyBufferZeroesBothAndAStoppedMicrophoneIsNotHeard)
{
    engine->start();
    hear(48000);
    ASSERT_GT(engine->frequency(), 0.0f);
    engine->microphone()->push({{}, {}});
    settle();
    EXPECT_EQ(engine->frequency(), 0.0f);
    EXPECT_EQ(engine->amplitude(), 0.0f);
    engine->stop();
    // The empty buffer already brought the frequency to 0, so any tracking after the stop would
    // show as a new value.
    hear(48000);
    EXPECT_EQ(engine->frequency(), 0.0f);
}

TEST_F(MicrophoneTracker, AHopTheTrackerRefusesKeepsBothAtZero)
{
    engine = SXMicrophoneTrackerEngine::make(1000, 20);
    engine->start();
    hear(48000);
    EXPECT_EQ(engine->frequency(), 0.0f);
    EXPECT_EQ(engine->amplitude(), 0.0f);
}

TEST_F(MicrophoneTracker, AnEngineGoneBeforeTheMainQueueRunsSetsNothing)
{
    engine->start();
    engine->microphone()->push({tone(440, 0.5, 44100, 0, 4096)});
    const auto microphone = engine->microphone();
    microphone->waitUntilDelivered();
    const std::weak_ptr<SXMicrophoneTrackerEngine> weak = engine;
    // The buffer is delivered but its main-queue work has not run. Dropping the engine here shows
    // that the pending work does not keep it alive.
    engine.reset();
    DispatchQueue::runMainUntilIdle();
    EXPECT_TRUE(weak.expired());
}

} // namespace
