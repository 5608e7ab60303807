/*
 * Builds the unit's format, parameters and output bus in that order, then turns parameter changes
 * into scheduled ramps. The observer keeps the frame count computed when it was installed, so a
 * new ramp duration and each allocation of render resources install it afresh.
 */
#include "Sonorix/Core/SXAudioUnit.hpp"

#include "Sonorix/Internals/SXSettings.hpp"

void SXAudioUnit::initWithComponentDescription(const AudioComponentDescription &description,
                                               AudioComponentInstantiationOptions options)
{
    AUAudioUnit::initWithComponentDescription(description, options);
    defaultFormat = AVAudioFormat(SXSettings::sampleRate(), SXSettings::channelCount());
    // On a first initialization there is no output bus yet, so a call to setUpParameterRamp from
    // this hook would install nothing.
    createParameters();
    outputBus = AUAudioUnitBus::make(*defaultFormat);
    outputBusArray =
        std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::output, std::vector{outputBus});
}

void SXAudioUnit::setRampDuration(double seconds)
{
    if (seconds == rampDuration_) {
        return;
    }
    rampDuration_ = seconds;
    setUpParameterRamp();
}

std::shared_ptr<AUAudioUnitBusArray> SXAudioUnit::inputBusses()
{
    return inputBusArray ? inputBusArray : AUAudioUnit::inputBusses();
}

AUImplementorValueProvider SXAudioUnit::getter() const
{
    auto tree = parameterTree();
    return tree ? tree->implementorValueProvider() : nullptr;
}

AUImplementorValueObserver SXAudioUnit::setter() const
{
    auto tree = parameterTree();
    return tree ? tree->implementorValueObserver() : nullptr;
}

void SXAudioUnit::allocateRenderResources()
{
    AUAudioUnit::allocateRenderResources();
    // Comes after the platform's allocation, so an exception there leaves the earlier observer in
    // place.
    setUpParameterRamp();
}

void SXAudioUnit::setUpParameterRamp()
{
    auto tree = parameterTree();
    if (!tree || !outputBus) {
        return;
    }
    // Truncated to whole frames: 0.125 s at 44100 Hz is 5512.5 and gives 5512.
    const auto frames = AUAudioFrameCount(rampDuration_ * outputBus->format().sampleRate());
    // The tree may outlive the unit: a change after that goes nowhere.
    std::weak_ptr<AUAudioUnit> unit = weak_from_this();
    tree->setImplementorValueObserver([unit, frames](AUParameter &parameter, AUValue value) {
        if (auto alive = unit.lock()) {
            alive->scheduleParameterBlock()(AUEventSampleTimeImmediate, frames, parameter.address(), value);
        }
    });
}
