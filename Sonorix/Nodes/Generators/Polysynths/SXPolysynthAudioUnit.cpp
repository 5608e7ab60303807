/*
 * Connects the host, the parameter tree and the kernel. Notes, resets and unit setters become
 * commands that send() either queues for the render thread or performs directly; changes to the
 * tree take another path, through an observer that sets the kernel's parameters. The kernel
 * pointer must be set before createParameters(), which builds the tree. allocateRenderResources()
 * then prepares buffers and kernel for the bus format, and the render block drains the queue
 * before it processes events and audio.
 */
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthAudioUnit.hpp"

#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

using Command = SXPolysynthDSPKernel::Command;

void SXPolysynthAudioUnit::send(const Command &command)
{
    // Without render resources nothing renders, so the kernel takes the call at once.
    if (renderResourcesAllocated()) {
        kernel_->post(command);
    } else {
        kernel_->perform(command);
    }
}

void SXPolysynthAudioUnit::setValue(AUParameterAddress address, float value)
{
    const SXPolysynthParameter *p = kernel_->parameter(address);
    if (!p) {
        return;
    }
    // Clamped here because the kernel's setImmediate() stores the value as it comes.
    const float clamped = p->unitClamp(value);
    values_[address] = clamped;
    send({Command::setImmediate, 0, 0, clamped, address});
}

void SXPolysynthAudioUnit::startNote(uint8_t note, uint8_t velocity)
{
    if (note < SXPolysynthDSPKernel::noteCount) {
        send({Command::noteOn, note, velocity});
    }
}

void SXPolysynthAudioUnit::startNote(uint8_t note, uint8_t velocity, float frequency)
{
    if (note < SXPolysynthDSPKernel::noteCount) {
        send({Command::noteOnAtFrequency, note, velocity, frequency});
    }
}

void SXPolysynthAudioUnit::stopNote(uint8_t note)
{
    if (note < SXPolysynthDSPKernel::noteCount) {
        send({Command::noteOff, note});
    }
}

void SXPolysynthAudioUnit::reset()
{
    send({Command::reset});
}

void SXPolysynthAudioUnit::createParameters()
{
    setRampDuration(SXSettings::rampDuration());
    defaultFormat = AVAudioFormat(SXSettings::sampleRate(), SXSettings::channelCount());
    kernel_->init(int32_t(defaultFormat->channelCount()), defaultFormat->sampleRate());
    outputBusBuffer_.initBus(*defaultFormat, 2);

    std::vector<std::shared_ptr<AUParameterNode>> children;
    for (const SXPolysynthParameter *p : kernel_->parameters()) {
        const auto &info = p->info;
        auto parameter = AUParameterTree::createParameter(
            std::string(info.identifier), std::string(info.name), info.address, AUValue(info.minimum),
            AUValue(info.maximum), info.unit, std::nullopt, p->flags);
        parameter->setValue(AUValue(info.defaultValue));
        // The observer is installed only after this loop, so the default has to be handed to the
        // kernel directly.
        kernel_->setParameter(info.address, parameter->value());
        // Stored before the next line moves the pointer away.
        parameters_[info.address] = parameter;
        children.push_back(std::move(parameter));
    }
    auto tree = AUParameterTree::createTree(std::move(children));
    SXPolysynthDSPKernel *kernel = kernel_;
    tree->setImplementorValueObserver([kernel](AUParameter &parameter, AUValue value) {
        kernel->setParameter(parameter.address(), value);
    });
    tree->setImplementorValueProvider(
        [kernel](AUParameter &parameter) { return kernel->getParameter(parameter.address()); });
    setParameterTree(std::move(tree));
}

void SXPolysynthAudioUnit::allocateRenderResources()
{
    SXAudioUnit::allocateRenderResources();
    const AVAudioFormat format = outputBus->format();
    if (format.channelCount() <= outputBusBuffer_.bus->maximumChannelCount()) {
        outputBusBuffer_.bus->setFormat(format);
    }
    outputBusBuffer_.allocateBuffer(maximumFramesToRender());
    // Sizes the shared modulation buffers now, so that rendering does not have to allocate. Blocks
    // up to this length use them.
    kernel_->reserveFrames(maximumFramesToRender());
    kernel_->init(int32_t(format.channelCount()), format.sampleRate());
    // Comes after init(), so rampers and voices start clean at the new rate. It also sets the flag
    // that isSetUp() reports.
    kernel_->reset();
}

void SXPolysynthAudioUnit::deallocateRenderResources()
{
    outputBusBuffer_.deallocateBuffer();
    SXAudioUnit::deallocateRenderResources();
    // Calls queued for a render that will not come are taken now.
    kernel_->drainCommands();
}

AUInternalRenderBlock SXPolysynthAudioUnit::internalRenderBlock()
{
    return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                  std::int64_t, AudioBufferList *output, const AURenderEvent *events,
                  const AURenderPullInputBlock &) -> OSStatus {
        const DenormalGuard denormals;
        // Drained first, so a queued note or setter is heard from the first frame of this block.
        kernel_->drainCommands();
        // Voices add to what the buffers hold, and process() takes its pointers from this list, so
        // it is set up before the kernel sees it.
        outputBusBuffer_.setUpOutputBufferList(output, frames, true);
        kernel_->outBufferListPtr = output;
        kernel_->processWithEvents(timestamp, frames, events);
        return noErr;
    };
}
