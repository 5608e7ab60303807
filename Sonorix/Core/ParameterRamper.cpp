#include "Sonorix/Core/ParameterRamper.hpp"

#include <cmath>

ParameterRamper::ParameterRamper(float value) : data(std::make_unique<Data>())
{
    data->uiValue = data->startValue = data->goal = value;
}

void ParameterRamper::setImmediate(float value) noexcept
{
    data->uiValue = data->startValue = data->goal = value;
    data->samplesRemaining = 0;
}

void ParameterRamper::init() noexcept
{
    data->startValue = data->goal = data->uiValue;
    data->samplesRemaining = 0;
}

void ParameterRamper::reset() noexcept
{
    data->updateCounter = 0;
    data->changeCounter.store(0, std::memory_order_release);
}

void ParameterRamper::setTaper(float taper) noexcept
{
    data->taper = taper;
    data->changeCounter.fetch_add(1);
}

void ParameterRamper::setSkew(float skew) noexcept
{
    data->skew = skew > 1.0f ? 1.0f : (skew < 0.0f ? 0.0f : skew);
    data->changeCounter.fetch_add(1);
}

void ParameterRamper::setOffset(uint32_t frames) noexcept
{
    data->offset = frames;
    data->changeCounter.fetch_add(1);
}

void ParameterRamper::setUIValue(float value) noexcept
{
    data->uiValue = value;
    data->changeCounter.fetch_add(1);
}

void ParameterRamper::beginRamp(uint32_t frames) noexcept
{
    data->duration = frames;
    // An offset beyond the ramp leaves it idle at its goal rather than wrapping the count.
    data->samplesRemaining = frames > data->offset ? frames - data->offset : 0;
}

void ParameterRamper::dezipperCheck(uint32_t frames) noexcept
{
    const int32_t changes = data->changeCounter.load(std::memory_order_acquire);
    if (changes == data->updateCounter) {
        return;
    }
    data->updateCounter = changes;
    data->startValue = data->goal = data->uiValue;
    if (frames != 0) {
        beginRamp(frames);
    } else {
        data->samplesRemaining = 0;
    }
}

void ParameterRamper::startRamp(float value, uint32_t frames) noexcept
{
    if (frames == 0) {
        setImmediate(value);
        return;
    }
    data->startValue = data->uiValue;
    beginRamp(frames);
    data->uiValue = data->goal = value;
}

float ParameterRamper::get() const noexcept
{
    const Data &d = *data;
    const float x = float(d.duration - d.samplesRemaining) / float(d.duration);
    const float p = std::fabs(d.taper);
    const float change = d.goal - d.startValue;
    const float tapered = std::fma(change, std::pow(x, p), d.startValue);
    const double inverseShape = 1.0 - std::pow(std::fabs(double(x) - 1.0), 1.0 / double(p));
    const float inverse = float(std::fma(double(change), inverseShape, double(d.startValue)));
    const float skewed = d.skew * inverse;
    return float(std::fma(double(tapered), double(1.0f - d.skew), double(skewed)));
}

float ParameterRamper::getAndStep() noexcept
{
    if (data->samplesRemaining == 0) {
        return data->goal;
    }
    const float value = get();
    data->samplesRemaining -= 1;
    return value;
}
