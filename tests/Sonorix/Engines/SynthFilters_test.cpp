// The synth's resonant low-pass sections, their cascade and the segment envelope.

#include "Sonorix/Engines/Envelope.hpp"
#include "Sonorix/Engines/MultiStageFilter.hpp"
#include "Sonorix/Engines/ResonantLowPassFilter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using SonorixCore::MultiStageFilter;
using SonorixCore::ResonantLowPassFilter;

TEST(ResonantLowPassFilter, ClampsCutoffAndDampingAndCapsTheAngle)
{
    struct Case {
        double cutoff, damping, storedCutoff, storedDamping;
    };
    const Case cases[] = {{5, 1, 12, 1},
                          {1000, 0.01, 1000, 0.1f},
                          {1000, 50, 1000, 10},
                          {std::nan(""), std::nan(""), 12, 0.1f}};
    for (const Case &c : cases) {
        ResonantLowPassFilter filter;
        filter.init(44100);
        filter.setParameters(c.cutoff, c.damping);
        EXPECT_DOUBLE_EQ(filter.previousCutoff, c.storedCutoff);
        EXPECT_DOUBLE_EQ(filter.previousLinearResonance, c.storedDamping);
        EXPECT_TRUE(std::isfinite(filter.a0) && std::isfinite(filter.b1) && std::isfinite(filter.b2));
    }
    // Above 21,829.5 Hz at 44.1 kHz the angle stays at 0.495 of the rate.
    ResonantLowPassFilter high, cap;
    high.init(44100);
    cap.init(44100);
    high.setParameters(30000, 1);
    cap.setParameters(21829.5, 1);
    EXPECT_DOUBLE_EQ(high.b1, cap.b1);
    EXPECT_DOUBLE_EQ(high.b2, cap.b2);
}

// The impulse response of the textbook biquad low-pass with Q = 1/r, run in double.
std::vector<double> referenceImpulse(double f0, double rate, double r, int n)
{
    const double w0 = 2.0 * std::numbers::pi * f0 / rate;
    const double alpha = std::sin(w0) * r / 2.0;
    const double c = std::cos(w0);
    const double a0 = 1 + alpha;
    const double b[] = {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0};
    const double a[] = {-2 * c / a0, (1 - alpha) / a0};
    std::vector<double> y(n);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int i = 0; i < n; ++i) {
        const double x = i == 0 ? 1.0 : 0.0;
        y[i] = b[0] * x + b[1] * x1 + b[2] * x2 - a[0] * y1 - a[1] * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y[i];
    }
    return y;
}

TEST(ResonantLowPassFilter, RespondsToAnImpulseAsTheTextbookLowPass)
{
    // Cutoffs on the sine table's points, so that only float rounding separates the two.
    for (const double r : {0.1, 0.7071, 2.0}) {
        for (const double f0 : {44100.0 / 64, 44100.0 / 16}) {
            MultiStageFilter filter;
            filter.init(44100);
            filter.setStages(1);
            filter.setParameters(f0, r);
            const auto expected = referenceImpulse(f0, 44100, r, 400);
            for (int i = 0; i < 400; ++i) {
                ASSERT_NEAR(filter.process(i == 0 ? 1.0f : 0.0f), expected[i], 1e-5)
                    << "f0 " << f0 << " r " << r << " i " << i;
            }
        }
    }
}

TEST(ResonantLowPassFilter, SameSettingsKeepTheStateAndInitForgetsThem)
{
    ResonantLowPassFilter filter;
    filter.init(44100);
    filter.setParameters(500, 1);
    filter.process(1.0f);
    const double a0 = filter.a0, y1 = filter.y1;
    filter.setParameters(500, 1);
    EXPECT_EQ(filter.a0, a0);
    EXPECT_EQ(filter.y1, y1);
    filter.init(44100);
    EXPECT_EQ(filter.previousCutoff, -1);
    EXPECT_EQ(filter.y1, 0);
}

TEST(MultiStageFilter, SettlesAtOneForDCThroughFourStagesAndClampsTheCount)
{
    MultiStageFilter filter;
    filter.init(48000);
    filter.setStages(6);
    EXPECT_EQ(filter.stageCount, 4);
    filter.setParameters(2000, 0.5);
    float y = 0;
    for (int i = 0; i < 48000; ++i) {
        y = filter.process(1.0f);
    }
    // Unit gain at 0 Hz; the float-rounded feedback leaves an error of a few ulps over
    // 1 + b1 + b2 (about 0.03 here) per stage.
    EXPECT_NEAR(y, 1.0f, 1e-4);

    filter.setStages(0);
    EXPECT_EQ(filter.process(0.375f), 0.375f);
    EXPECT_EQ(filter.process(-2.0f), -2.0f);
}

TEST(Envelope, StartsReleasesAndRestartsOnItsSegments)
{
    const SonorixCore::EnvelopeSegmentParameters segments[] = {
        {0.0f, 1.0f, 0.5f}, {1.0f, 0.5f, 0.0f}, {0.5f, 0.0f, 1.0f}};
    SonorixCore::EnvelopeParameters parameters;
    parameters.init(100, 3, segments, 0, 1, -1);
    EXPECT_EQ(parameters.releaseSegmentIndex, 2); // a negative index means the last

    SonorixCore::Envelope envelope;
    envelope.init(&parameters);
    EXPECT_EQ(envelope.segmentIndex, -1);
    EXPECT_EQ(envelope.value, 1.0f);

    envelope.start(); // segment 1 lasts 0 s: straight to its end
    EXPECT_EQ(envelope.segmentIndex, 1);
    EXPECT_EQ(envelope.value, 0.5f);
    EXPECT_EQ(envelope.increment, 0.0f);

    envelope.release(); // 100 steps from the current level
    EXPECT_EQ(envelope.segmentIndex, 2);
    EXPECT_EQ(envelope.stepsLeft, 100);
    EXPECT_FLOAT_EQ(envelope.increment, -0.005f);

    envelope.restart(); // segment 0, from the current level
    EXPECT_EQ(envelope.segmentIndex, 0);
    EXPECT_EQ(envelope.value, 0.5f);
    EXPECT_FLOAT_EQ(envelope.increment, 0.01f);

    envelope.reset();
    EXPECT_EQ(envelope.segmentIndex, -1);

    SonorixCore::Envelope unbound; // no parameters: nothing to enter, nothing read
    unbound.init(nullptr);
    unbound.start();
    EXPECT_EQ(unbound.segmentIndex, -1);
}

} // namespace
