// The phase-locked vocoder kernel: bounds, ramp durations, pitch by its spectrum, silence
// before a table and a start, and a mono output.

#include "Sonorix/Nodes/Playback/PhaseLockedVocoder/SXPhaseLockedVocoderDSP.hpp"
#include "tests/Sonorix/Nodes/support/KernelRender.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <span>

namespace {

using sxtest::Channels;
constexpr double rate = 44100.0;

/// A second of a sine, in the table layout (a guard point after the samples).
void setUpSine(SXDSPBase &kernel, double hertz)
{
    // `size` counts the samples without the guard point, so size + 1 points are allocated and
    // filled. With 440 whole cycles in 44,100 samples, the guard at index 44,100 repeats the value
    // at index 0, and interpolating past the last sample meets no step.
    const uint32_t size = 44100;
    auto *points = static_cast<float *>(std::malloc((size + 1) * sizeof(float)));
    for (uint32_t i = 0; i <= size; ++i) {
        points[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * hertz * double(i) / rate));
    }
    // The test neither frees nor touches the block once it is handed over.
    kernel.setUpTable(points, size);
}

// GoogleTest builds a new fixture for each test, so each starts with a stereo kernel that has no
// table and is not started.
struct Vocoder : ::testing::Test {
    std::unique_ptr<SXDSPBase> kernel = createPhaseLockedVocoderDSP(2, rate);
    Channels render(std::size_t frames, std::size_t channels = 2)
    {
        // The runner is new for each call but the kernel is not, so successive renders carry on
        // from the kernel's state. The input is a constant 3.0, so passing it through would break
        // the silence checks.
        sxtest::KernelRunner runner(*kernel);
        return runner.run(sxtest::constant(channels, frames, 3.0f));
    }
};

TEST_F(Vocoder, ClampsToItsBoundsAndTakesTheRampDurationInSeconds)
{
    struct Case {
        AUParameterAddress address;
        float value, kept;
    };
    // Addresses 0, 1 and 2 are position, amplitude and pitch ratio. Values beyond a bound land on
    // it, 1500 becoming 1000 and -0.5 becoming 0, while 2 is inside its range and is kept.
    for (const Case c : {Case{0, 1500, 1000}, Case{1, -0.5f, 0}, Case{2, 2000, 1000}, Case{2, 2, 2}}) {
        kernel->setParameter(c.address, c.value, true);
        EXPECT_EQ(kernel->getParameter(c.address), c.kept);
    }
    kernel->setParameter(3, 0.02f, true);
    EXPECT_FLOAT_EQ(kernel->getParameter(3), 0.02f);
    // An address without a parameter reads as 0.
    EXPECT_EQ(kernel->getParameter(9), 0.0f);
}

TEST_F(Vocoder, IsSilentUntilStartedOverATable)
{
    // With amplitude and pitch ratio at 1, the silence that follows must come from the missing
    // table or start, not from a muted parameter.
    kernel->setParameter(SXPhaseLockedVocoderDSP::amplitude, 1.0f, true);
    kernel->setParameter(SXPhaseLockedVocoderDSP::pitchRatio, 1.0f, true);
    kernel->start();
    EXPECT_EQ(sxtest::peak(render(4096)[0]), 0.0) << "no table";
    setUpSine(*kernel, 440.0);
    EXPECT_EQ(sxtest::peak(render(4096)[0]), 0.0) << "a table, not started over it";
    // Order matters: the earlier start found no table, and setting one does not make up for it, so
    // start has to be called again.
    kernel->start();
    const Channels out = render(8192);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_GT(sxtest::rms(std::span<const float>(out[0]).subspan(4096)), 0.05);
    kernel->stop();
    const Channels stopped = render(1024);
    EXPECT_EQ(sxtest::peak(stopped[0]), 0.0);
    EXPECT_EQ(sxtest::peak(stopped[1]), 0.0);
}

TEST_F(Vocoder, APitchRatioOfTwoPlaysAnOctaveUpAtTheSamePosition)
{
    setUpSine(*kernel, 440.0);
    kernel->setParameter(SXPhaseLockedVocoderDSP::position, 0.5f, true);
    kernel->setParameter(SXPhaseLockedVocoderDSP::amplitude, 1.0f, true);
    kernel->setParameter(SXPhaseLockedVocoderDSP::pitchRatio, 2.0f, true);
    kernel->start();
    const Channels out = render(16384);
    const std::span<const float> steady = std::span<const float>(out[0]).subspan(8192);
    EXPECT_GT(sxtest::magnitudeAt(steady, 880.0, rate), 5.0 * sxtest::magnitudeAt(steady, 440.0, rate));
}

TEST_F(Vocoder, RendersIntoAMonoOutput)
{
    // The new kernel replaces the fixture's stereo one before anything is set, since table and
    // parameters belong to a kernel and would be lost with the old one.
    kernel = createPhaseLockedVocoderDSP(1, rate);
    setUpSine(*kernel, 440.0);
    kernel->setParameter(SXPhaseLockedVocoderDSP::amplitude, 1.0f, true);
    kernel->setParameter(SXPhaseLockedVocoderDSP::pitchRatio, 1.0f, true);
    kernel->start();
    const Channels out = render(8192, 1);
    EXPECT_GT(sxtest::rms(out[0]), 0.05);
}

TEST_F(Vocoder, ARestartOverANewTableReplacesTheSound)
{
    setUpSine(*kernel, 440.0);
    kernel->setParameter(SXPhaseLockedVocoderDSP::amplitude, 1.0f, true);
    kernel->setParameter(SXPhaseLockedVocoderDSP::pitchRatio, 1.0f, true);
    kernel->start();
    // Lets the kernel work on the 440 Hz table first, so the restart has to get rid of sound
    // already in progress.
    render(4096);
    setUpSine(*kernel, 660.0);
    kernel->start();
    const Channels out = render(16384);
    const std::span<const float> steady = std::span<const float>(out[0]).subspan(8192);
    // Remains of the old table would show up at 440 Hz.
    EXPECT_GT(sxtest::magnitudeAt(steady, 660.0, rate), 5.0 * sxtest::magnitudeAt(steady, 440.0, rate));
    kernel->deinit();
    EXPECT_EQ(sxtest::peak(render(1024)[0]), 0.0);
}

} // namespace
