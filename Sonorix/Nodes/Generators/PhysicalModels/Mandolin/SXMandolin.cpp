/*
 * Joins the mandolin node to its audio unit, and the unit to the kernel that makes the sound. The
 * node keeps its own detune and body size for the getters and the preset log, while frets and
 * plucks go straight to the unit and leave no trace in the node. Without a unit, frets and plucks
 * do nothing.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/Mandolin/SXMandolin.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/SXOwnUnit.hpp"

#include <cmath>
#include <cstdio>

void SXMandolinAudioUnit::createParameters()
{
    setRampDuration(SXSettings::rampDuration());
    defaultFormat = AVAudioFormat(SXSettings::sampleRate(), SXSettings::channelCount());
    kernel_.init(int32_t(defaultFormat->channelCount()), defaultFormat->sampleRate());
    outputBusBuffer_.initBus(*defaultFormat, 2);
    auto detune = parameterWithIdentifier("detune", "Detune", 0, 0.0001f, 100.0f, AudioUnitParameterUnit::Generic);
    auto bodySize = parameterWithIdentifier("bodySize", "Body size", 1, 0.0f, 10.0f, AudioUnitParameterUnit::Generic);
    // No observer is attached yet, so these values do not reach the kernel; the two `setParameter`
    // calls below give it the same 1.0.
    detune->setValue(1.0f);
    bodySize->setValue(1.0f);
    kernel_.setParameter(0, 1.0f);
    kernel_.setParameter(1, 1.0f);
    auto tree = treeWithChildren({detune, bodySize});
    // Observer and provider hold a bare `this`, so the tree must not be used once the unit is
    // gone. Both pass the parameter's address on, and the kernel knows 0 as detune and 1 as body
    // size.
    tree->setImplementorValueObserver(
        [this](AUParameter &parameter, AUValue value) { kernel_.setParameter(parameter.address(), value); });
    tree->setImplementorValueProvider([this](AUParameter &parameter) { return kernel_.getParameter(parameter.address()); });
    setParameterTree(tree);
}

void SXMandolinAudioUnit::allocateRenderResources()
{
    SXAudioUnit::allocateRenderResources();
    // `createParameters` made the bus for at most 2 channels; for a wider output format the bus
    // keeps the format it has.
    if (outputBus->format().channelCount() <= outputBusBuffer_.bus->maximumChannelCount()) {
        outputBusBuffer_.bus->setFormat(outputBus->format());
    }
    outputBusBuffer_.allocateBuffer(maximumFramesToRender());
    // The output format may differ from the default one used in `createParameters`, so the kernel
    // is built again for the real rate and channel count. Strings still ringing are lost with the
    // old courses.
    kernel_.init(int32_t(outputBus->format().channelCount()), outputBus->format().sampleRate());
    kernel_.reset();
}

void SXMandolinAudioUnit::deallocateRenderResources()
{
    outputBusBuffer_.deallocateBuffer();
    SXAudioUnit::deallocateRenderResources();
}

AUInternalRenderBlock SXMandolinAudioUnit::internalRenderBlock()
{
    return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                  std::int64_t, AudioBufferList *output, const AURenderEvent *events,
                  const AURenderPullInputBlock &) -> OSStatus {
        // Comes before the kernel runs, because `process` writes through the list's data pointers.
        outputBusBuffer_.setUpOutputBufferList(output, frames, true);
        kernel_.outBufferListPtr = output;
        kernel_.processWithEvents(timestamp, frames, events);
        return noErr;
    };
}

std::shared_ptr<SXMandolin> SXMandolin::make(double detune, double bodySize)
{
    auto node = std::make_shared<SXMandolin>(Key{});
    node->rampDuration_ = SXSettings::rampDuration();
    node->detune_ = detune;
    node->bodySize_ = bodySize;
    registerComponent();
    std::weak_ptr<SXMandolin> weak = node;
    // The callback holds the node weakly, so a pending instantiation does not keep it alive. The
    // lines after it read `internalAU` straight away and so rely on the callback having run; if it
    // has not, or the unit is of another type, the node is returned without parameters.
    instantiateAudioUnit(ComponentDescription, [weak](std::shared_ptr<AVAudioUnit> avUnit) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->setAvAudioUnit(avUnit);
        self->setAvAudioNode(avUnit);
        self->internalAU = std::dynamic_pointer_cast<SXMandolinAudioUnit>(avUnit->audioUnit());
    });
    const auto tree = node->internalAU ? node->internalAU->parameterTree() : nullptr;
    if (!tree) {
        SXLog({"Parameter Tree Failed"});
        return node;
    }
    node->detuneParameter = parameterForKey(*tree, "detune");
    node->bodySizeParameter = parameterForKey(*tree, "bodySize");
    // The starting values go to the unit directly, so they are queued for immediate use and not
    // ramped.
    node->internalAU->setDetune(float(detune));
    node->internalAU->setBodySize(float(bodySize));
    return node;
}

void SXMandolin::setDetune(double detune)
{
    updateOwnUnitValue(detune_, detune, internalAU.get(), detuneParameter,
                       [&](double early) { internalAU->setDetune(float(early)); });
}

void SXMandolin::setBodySize(double size)
{
    updateOwnUnitValue(bodySize_, size, internalAU.get(), bodySizeParameter,
                       [&](double early) { internalAU->setBodySize(float(early)); });
}

void SXMandolin::setRampDuration(double seconds)
{
    if (internalAU) {
        internalAU->setRampDuration(seconds);
    }
    rampDuration_ = seconds;
}

// Note 69 gives 440 Hz, 57 gives 220 and 60 about 261.6. Only the pitch is set: nothing starts to
// sound before a pluck.
void SXMandolin::fret(uint8_t noteNumber, int courseNumber)
{
    if (internalAU) {
        internalAU->setFrequency(float(440.0 * std::exp2((double(noteNumber) - 69.0) / 12.0)),
                                 int32_t(courseNumber));
    }
}

void SXMandolin::pluck(int courseNumber, double position, uint8_t velocity)
{
    if (internalAU) {
        internalAU->pluckCourse(int32_t(courseNumber), float(position), int32_t(velocity));
    }
}

// No delay is put between the courses, so plucks that the render thread drains together start on
// the same frame.
void SXMandolin::strum(double position, uint8_t velocity)
{
    for (int course = 0; course < SXMandolinDSPKernel::courseCount; ++course) {
        pluck(course, position, velocity);
    }
}

void SXMandolin::prepareChord(uint8_t course0, uint8_t course1, uint8_t course2, uint8_t course3)
{
    fret(course0, 0);
    fret(course1, 1);
    fret(course2, 2);
    fret(course3, 3);
}

// Goes through the public setters, so the getters and `printCurrentValuesAsPreset` follow a preset
// too.
void SXMandolin::setPreset(double detune, double bodySize)
{
    setDetune(detune);
    setBodySize(bodySize);
}

void SXMandolin::presetLargeResonantMandolin()
{
    setPreset(0.503, 2.865);
}

void SXMandolin::presetOctaveUpMandolin()
{
    setPreset(1.996, 1.0);
}

void SXMandolin::presetElectricGuitarMandolin()
{
    setPreset(0.996, 1.954);
}

void SXMandolin::presetSmallBodiedDistortedMandolin()
{
    setPreset(1.508, 0.375);
}

void SXMandolin::presetAcidMandolin()
{
    setPreset(1.876, 2.948);
}

// Prints the node's own copies, rounded to three decimals: 2.8654 is logged as 2.865.
void SXMandolin::printCurrentValuesAsPreset() const
{
    char detune[64];
    char bodySize[64];
    std::snprintf(detune, sizeof detune, "    detune = %0.3f", detune_);
    std::snprintf(bodySize, sizeof bodySize, "    bodySize = %0.3f", bodySize_);
    SXLog({"public func presetSomeNewMandolin() {"});
    SXLog({std::string(detune)});
    SXLog({std::string(bodySize)});
    SXLog({"}\n"});
}
