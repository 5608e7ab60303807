/*
 * Turns parameter changes into per-sample values. Setters store atomics and raise changeCounter;
 * dezipperCheck compares it with updateCounter to notice them. startRamp sets start, goal and
 * length, and getAndStep then delivers one value per call, with the curve computed by get.
 */
#include "Sonorix/Core/ParameterRamper.hpp"

#include <cmath>

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
}

ParameterRamper::ParameterRamper(float value) : data(std::make_unique<Data>())
{
    data->uiValue.store(value, relaxed);
    data->startValue = data->goal = value;
}

void ParameterRamper::setImmediate(float value) noexcept
{
    data->uiValue.store(value, relaxed);
    data->startValue = data->goal = value;
    data->samplesRemaining = 0;
}

void ParameterRamper::init() noexcept
{
    // Drops a running ramp and settles on the latest stored value.
    data->startValue = data->goal = data->uiValue.load(relaxed);
    data->samplesRemaining = 0;
}

void ParameterRamper::reset() noexcept
{
    // With both counters at 0, changes made before the reset no longer count as news.
    data->updateCounter = 0;
    data->changeCounter.store(0, std::memory_order_release);
}

void ParameterRamper::setTaper(float taper) noexcept
{
    data->taper.store(taper, relaxed);
    data->changeCounter.fetch_add(1);
}

void ParameterRamper::setSkew(float skew) noexcept
{
    data->skew.store(skew > 1.0f ? 1.0f : (skew < 0.0f ? 0.0f : skew), relaxed);
    data->changeCounter.fetch_add(1);
}

void ParameterRamper::setOffset(uint32_t frames) noexcept
{
    data->offset.store(frames, relaxed);
    data->changeCounter.fetch_add(1);
}

void ParameterRamper::setUIValue(float value) noexcept
{
    data->uiValue.store(value, relaxed);
    // Raised after the store: a dezipperCheck that sees the new count with its acquire load also
    // sees the value.
    data->changeCounter.fetch_add(1);
}

void ParameterRamper::beginRamp(uint32_t frames) noexcept
{
    data->duration = frames;
    // An offset beyond the ramp leaves it idle at its goal rather than wrapping the count.
    const uint32_t offset = data->offset.load(relaxed);
    // 1000 frames with offset 200 leave 800, and as duration stays 1000 the curve starts a fifth
    // of the way in.
    data->samplesRemaining = frames > offset ? frames - offset : 0;
}

void ParameterRamper::dezipperCheck(uint32_t frames) noexcept
{
    const int32_t changes = data->changeCounter.load(std::memory_order_acquire);
    if (changes == data->updateCounter) {
        return;
    }
    data->updateCounter = changes;
    data->startValue = data->goal = data->uiValue.load(relaxed);
    if (frames != 0) {
        beginRamp(frames);
    } else {
        data->samplesRemaining = 0;
    }
}

void ParameterRamper::startRamp(float value, uint32_t frames) noexcept
{
    // A ramp of no length must not reach get, which divides by the duration.
    if (frames == 0) {
        setImmediate(value);
        return;
    }
    // Read before uiValue is overwritten with the new target below.
    data->startValue = data->uiValue.load(relaxed);
    beginRamp(frames);
    data->uiValue.store(value, relaxed);
    data->goal = value;
}

float ParameterRamper::get() const noexcept
{
    const Data &d = *data;
    // Progress from 0 towards 1; duration must not be 0.
    const float x = float(d.duration - d.samplesRemaining) / float(d.duration);
    const float p = std::fabs(d.taper.load(relaxed));
    const float skew = d.skew.load(relaxed);
    const float change = d.goal - d.startValue;
    // A curve whose weight is 0 is not computed: with skew 0 or 1 the blend below gives the
    // other curve exactly, and a taper of 1 is the straight line pow would give.
    float tapered = 0.0f;
    if (skew != 1.0f) {
        tapered = std::fma(change, p == 1.0f ? x : std::pow(x, p), d.startValue);
    }
    float skewed = 0.0f;
    if (skew != 0.0f) {
        const double distance = std::fabs(double(x) - 1.0);
        // The mirrored curve. From 0 to 1 with taper 2, at x = 0.25 the first curve gives 0.0625
        // and this one 1 - sqrt(0.75), about 0.134; skew 0.5 blends them to about 0.098.
        const double inverseShape = 1.0 - (p == 1.0f ? distance : std::pow(distance, 1.0 / double(p)));
        skewed = skew * float(std::fma(double(change), inverseShape, double(d.startValue)));
    }
    return float(std::fma(double(tapered), double(1.0f - skew), double(skewed)));
}

float ParameterRamper::getAndStep() noexcept
{
    if (data->samplesRemaining == 0) {
        // Returns the goal itself, free of rounding from the curve.
        return data->goal;
    }
    // Read before the step, so the first sample is the start value: a straight ramp from 0 to 1
    // over 4 frames gives 0, 0.25, 0.5, 0.75, then 1.
    const float value = get();
    data->samplesRemaining -= 1;
    return value;
}
