/*
 * Carries calls from the audio-unit side to one kernel, made during initialization. Control
 * operations go through target(), which falls back to an idle kernel, while the tree callbacks and
 * the render block keep a raw pointer to the real kernel, taken when they are made. The kernel
 * must therefore exist before a tree is set or a render block is requested. Allocation initializes
 * and resets it, and each cycle hands it buffers, silence flags and events.
 */
#include "Sonorix/Core/SXAudioUnitBase.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <cstdio>

void SXAudioUnitBase::initWithComponentDescription(const AudioComponentDescription &description,
                                                   AudioComponentInstantiationOptions options)
{
    BufferedAudioUnit::initWithComponentDescription(description, options);
    const AVAudioFormat format = SXSettings::audioFormat();
    // Starts the kernel on the settings' format; allocateRenderResources later initializes it
    // again with the format of the output bus.
    dsp_ = initDSP(format.sampleRate(), format.channelCount());
    // The qualified call passes by this class's override, so the empty tree is stored without
    // callbacks to the kernel.
    AUAudioUnit::setParameterTree(treeWithChildren({}));
}

std::unique_ptr<SXDSPBase> SXAudioUnitBase::initDSP(double, uint32_t)
{
    return nullptr;
}

namespace {
// Stands in for the kernel of a unit that made none, so that every operation is safe.
struct IdleKernel final : SXDSPBase {
    void process(uint32_t, uint32_t) noexcept override {}
};
} // namespace

SXDSPBase &SXAudioUnitBase::target() const
{
    if (dsp_) {
        return *dsp_;
    }
    // Made on first use and then kept, so its state lasts between calls: after stop(), isPlaying()
    // reports false even on a unit without a kernel of its own.
    if (!idle_) {
        idle_ = std::make_unique<IdleKernel>();
    }
    return *idle_;
}

float SXAudioUnitBase::parameterWithAddress(AUParameterAddress address)
{
    return target().getParameter(address);
}

void SXAudioUnitBase::setParameterWithAddress(AUParameterAddress address, AUValue value)
{
    target().setParameter(address, value, false);
}

void SXAudioUnitBase::setParameterImmediatelyWithAddress(AUParameterAddress address, AUValue value)
{
    target().setParameter(address, value, true);
}

void SXAudioUnitBase::start()
{
    target().start();
}
void SXAudioUnitBase::stop()
{
    target().stop();
}
bool SXAudioUnitBase::shouldBypassEffect() const
{
    // Bypass has no flag of its own. It is the kernel's stopped state, so stop() also bypasses the
    // effect and start() ends the bypass.
    return !target().isPlaying();
}
void SXAudioUnitBase::clear()
{
    target().clear();
}
void SXAudioUnitBase::initializeConstant(float value)
{
    target().initializeConstant(value);
}
bool SXAudioUnitBase::isPlaying() const
{
    return target().isPlaying();
}
bool SXAudioUnitBase::isSetUp() const
{
    return target().isSetUp();
}
void SXAudioUnitBase::setupWaveform(int32_t size)
{
    target().setupWaveform(uint32_t(size));
}
void SXAudioUnitBase::setWaveformValue(float value, uint32_t index)
{
    // The kernel takes the index first. Both types convert implicitly, so swapped arguments would
    // still compile.
    target().setWaveformValue(index, value);
}
void SXAudioUnitBase::setupAudioFileTable(float *table, uint32_t size)
{
    target().setUpTable(table, size);
}
void SXAudioUnitBase::setPartitionLength(int32_t length)
{
    target().setPartitionLength(length);
}
void SXAudioUnitBase::initConvolutionEngine()
{
    target().initConvolutionEngine();
}

void SXGeneratorAudioUnitBase::setupIndividualWaveform(uint32_t waveform, int32_t size)
{
    target().setupIndividualWaveform(waveform, uint32_t(size));
}

void SXGeneratorAudioUnitBase::setIndividualWaveform(uint32_t waveform, float value, uint32_t index)
{
    target().setIndividualWaveformValue(waveform, index, value);
}

void SXGeneratorAudioUnitBase::trigger()
{
    target().trigger();
}

void SXGeneratorAudioUnitBase::triggerFrequency(float frequency, float amplitude)
{
    target().triggerFrequencyAmplitude(frequency, amplitude);
}

void SXGeneratorAudioUnitBase::triggerType(uint8_t type, float amplitude)
{
    target().triggerTypeAmplitude(float(type), amplitude);
}

bool SXGeneratorAudioUnitBase::isLooping()
{
    return target().isLooping();
}
void SXGeneratorAudioUnitBase::toggleLooping()
{
    target().toggleLooping();
}
void SXGeneratorAudioUnitBase::setTarget(AudioUnit unit)
{
    target().setTarget(unit);
}

void SXGeneratorAudioUnitBase::addMIDIEvent(uint8_t status, uint8_t data1, uint8_t data2, double beat)
{
    target().addMIDIEvent(status, data1, data2, beat);
}

void SXAudioUnitBase::setShouldBypassEffect(bool bypass)
{
    if (bypass) {
        // A virtual call, so a subclass that overrides start or stop also takes part in bypass.
        stop();
    } else {
        start();
    }
}

void SXAudioUnitBase::setParameterTree(std::shared_ptr<AUParameterTree> tree)
{
    AUAudioUnit::setParameterTree(tree);
    // A null tree is stored all the same; there is only nothing to install callbacks on.
    if (!tree) {
        return;
    }
    // The tree may outlive the unit, and the kernel with it: a change after that goes nowhere.
    SXDSPBase *held = dsp_.get();
    std::weak_ptr<AUAudioUnit> unit = weak_from_this();
    // The locked pointer keeps the unit, and with it the kernel it owns, alive until the call
    // returns. The false asks for a ramp instead of a jump.
    tree->setImplementorValueObserver([unit, held](AUParameter &parameter, AUValue value) {
        if (const auto alive = unit.lock(); alive && held) {
            held->setParameter(parameter.address(), value, false);
        }
    });
    tree->setImplementorValueProvider([unit, held](AUParameter &parameter) {
        const auto alive = unit.lock();
        return alive && held ? held->getParameter(parameter.address()) : 0.0f;
    });
    tree->setImplementorStringFromValueCallback(formattedValueText("%.2f"));
}

void SXAudioUnitBase::allocateRenderResources()
{
    BufferedAudioUnit::allocateRenderResources();
    // Uses dsp_ and not target(), since an idle kernel needs no format.
    if (dsp_) {
        const AVAudioFormat &format = (*outputBusses())[0]->format();
        // Initialization goes first so that the reset acts on state built for the new channel
        // count and rate.
        dsp_->init(int32_t(format.channelCount()), format.sampleRate());
        dsp_->reset();
    }
}

void SXAudioUnitBase::deallocateRenderResources()
{
    if (dsp_) {
        // Undoes allocation in reverse: the kernel lets go before the base releases its resources.
        dsp_->deinit();
    }
    BufferedAudioUnit::deallocateRenderResources();
}

ProcessEventsBlock SXAudioUnitBase::processEventsBlock(const AVAudioFormat &format)
{
    SXDSPBase *held = dsp_.get();
    if (!held) {
        return BufferedAudioUnit::processEventsBlock(format);
    }
    // The block holds the unit and the kernel by raw pointer, so it may run only while the unit
    // exists.
    return [this, held](AudioBufferList *in, AudioBufferList *out, const AudioTimeStamp *timestamp,
                        AUAudioFrameCount frameCount, const AURenderEvent *events) {
        held->setBuffers(in, out);
        held->inputIsSilence = cycleInputIsSilence_;
        // Cleared each cycle because a kernel need only report silence; a true left from a silent
        // cycle would otherwise mark the next one silent too.
        held->outputIsSilence = false;
        held->processWithEvents(timestamp, frameCount, events);
        cycleOutputIsSilence_ = held->outputIsSilence;
    };
}
