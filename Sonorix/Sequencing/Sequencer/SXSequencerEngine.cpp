/*
 * Sets up the engine's one parameter, its silent bus and the render block around the kernel that
 * does the timing. The parameter handlers and the render block capture a bare pointer to the unit,
 * so none of them may run after it is destroyed.
 */
#include "Sonorix/Sequencing/Sequencer/SXSequencerEngine.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <algorithm>

void SXSequencerEngine::createParameters()
{
    setRampDuration(SXSettings::rampDuration());
    defaultFormat = AVAudioFormat(SXSettings::sampleRate(), SXSettings::channelCount());
    kernel_.init(int32_t(defaultFormat->channelCount()), defaultFormat->sampleRate());
    outputBus_.initBus(*defaultFormat, 2);
    auto startPointParameter =
        parameterWithIdentifier("startPoint", "startPoint", 0, 0, 1, AudioUnitParameterUnit::Generic);
    startPointParameter->setValue(0);
    // The parameter and the ramper both get 0 before the observer is installed, so they start out
    // agreeing.
    kernel_.startPointRamper.setImmediate(0);
    auto tree = treeWithChildren({startPointParameter});
    tree->setImplementorValueObserver([this](AUParameter &parameter, AUValue value) {
        if (parameter.address() == 0) {
            kernel_.startPointRamper.setUIValue(std::clamp(value, 0.0f, 10.0f));
        }
    });
    tree->setImplementorValueProvider([this](AUParameter &parameter) {
        return parameter.address() == 0 ? kernel_.startPointRamper.getUIValue() : 0.0f;
    });
    setParameterTree(tree);
}

void SXSequencerEngine::allocateRenderResources()
{
    SXAudioUnit::allocateRenderResources();
    if (outputBus->format().channelCount() <= outputBus_.bus->maximumChannelCount()) {
        outputBus_.bus->setFormat(outputBus->format());
    }
    outputBus_.allocateBuffer(maximumFramesToRender());
    // From here on isSetUp reports true.
    kernel_.resetted = true;
    kernel_.startPointRamper.reset();
}

void SXSequencerEngine::deallocateRenderResources()
{
    // Undoes the allocation in reverse order: the bus buffer goes before the base class's
    // resources.
    outputBus_.deallocateBuffer();
    SXAudioUnit::deallocateRenderResources();
}

AUInternalRenderBlock SXSequencerEngine::internalRenderBlock()
{
    return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                  std::int64_t, AudioBufferList *output, const AURenderEvent *events,
                  const AURenderPullInputBlock &) -> OSStatus {
        outputBus_.setUpOutputBufferList(output, frames, true);
        kernel_.outBufferListPtr = output;
        // The bus sets up the buffer list first; the track's MIDI then goes out one buffer ahead.
        kernel_.processWithEvents(timestamp, frames, events);
        return noErr;
    };
}
