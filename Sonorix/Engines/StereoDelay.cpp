/*
 * Feeds two delay lines frame by frame and blends their outputs with the dry input. The requested
 * feedback is kept here and handed to the lines on init and on each change of mode or feedback, so
 * the setters work in either order. Clearing, delay time and setup go to both lines alike.
 */
#include "Sonorix/Engines/StereoDelay.hpp"

namespace SonorixCore {

void StereoDelay::init(double sampleRate, double maximumDelayMs)
{
    firstLine.init(sampleRate, maximumDelayMs);
    secondLine.init(sampleRate, maximumDelayMs);
    setFeedback(feedback);
}

void StereoDelay::deinit() noexcept
{
    firstLine.deinit();
    secondLine.deinit();
}

void StereoDelay::clear() noexcept
{
    firstLine.clear();
    secondLine.clear();
}

void StereoDelay::setPingPongMode(bool on) noexcept
{
    pingPongMode = on;
    setFeedback(feedback);
}

void StereoDelay::setFeedback(float value) noexcept
{
    feedback = value;
    firstLine.feedback = secondLine.feedback = pingPongMode ? 0.0f : value;
}

void StereoDelay::setDelayMs(double delayMs) noexcept
{
    firstLine.setDelayMs(delayMs);
    secondLine.setDelayMs(delayMs);
}

void StereoDelay::render(int32_t frameCount, const float *const in[2], float *const out[2]) noexcept
{
    const float m = dryWetMix;
    for (int32_t n = 0; n < frameCount; ++n) {
        float a, b;
        if (pingPongMode) {
            // Reads the second line's output before this frame's pushes, so the loop is closed by
            // the echo from the frame before.
            const float x = feedback * secondLine.lastOutput + (in[0][n] + in[1][n]) * 0.5f;
            a = firstLine.push(x);
            b = secondLine.push(a);
        } else {
            a = firstLine.push(in[0][n]);
            b = secondLine.push(in[1][n]);
        }
        out[0][n] = (1.0f - m) * a + m * in[0][n];
        out[1][n] = (1.0f - m) * b + m * in[1][n];
    }
}

} // namespace SonorixCore
