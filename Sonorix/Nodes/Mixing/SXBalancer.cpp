/*
 * Balances an input signal against a second one, the comparator. On each render the unit pulls
 * both busses, hands their buffers and the output to the kernel, and the kernel computes every
 * channel frame by frame, or copies the input while stopped. The kernel is initialised with the
 * default format when the parameters are created and again with the output bus's format at
 * allocation. The node instantiates the unit and connects both sources once it arrives.
 */
#include "Sonorix/Nodes/Mixing/SXBalancer.hpp"

#include "Platform/AudioToolbox/AudioUnitError.hpp"
#include "Sonorix/DSP/Dynamics.hpp"
#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <new>

SXBalancerDSPKernel::~SXBalancerDSPKernel()
{
    if (bal_ != nullptr) {
        sp_bal_destroy(&bal_);
    }
}

// Runs more than once in a unit's life, so the earlier module is destroyed before another is
// created. The base comes first because sp_bal_init works on its context. A failed creation throws
// std::bad_alloc.
void SXBalancerDSPKernel::init(int32_t channelCount, double rate)
{
    SXModuleKernel::init(channelCount, rate);
    if (bal_ != nullptr) {
        sp_bal_destroy(&bal_);
    }
    if (sp_bal_create(&bal_) != SP_OK || bal_ == nullptr) {
        throw std::bad_alloc();
    }
    sp_bal_init(sp, bal_);
}

void SXBalancerDSPKernel::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    if (inBufferListPtr == nullptr || outBufferListPtr == nullptr || compBufferListPtr == nullptr) {
        return;
    }
    // Only channels present in all three lists are processed: 2 channels with a one-buffer
    // comparator give a count of 1. A negative channel count becomes 0 before the unsigned cast,
    // which would otherwise make it huge.
    const uint32_t count = std::min({uint32_t(std::max(channels, 0)), inBufferListPtr->mNumberBuffers,
                                     outBufferListPtr->mNumberBuffers, compBufferListPtr->mNumberBuffers});
    // Read once, so a start or stop from another thread takes effect at the next call and not in
    // the middle of this one.
    const bool running = started.load(std::memory_order_relaxed);
    for (uint32_t frame = bufferOffset; frame < bufferOffset + frameCount; ++frame) {
        for (uint32_t c = 0; c < count; ++c) {
            float *in = static_cast<float *>(inBufferListPtr->mBuffers[c].mData) + frame;
            float *comparator = static_cast<float *>(compBufferListPtr->mBuffers[c].mData) + frame;
            float *out = static_cast<float *>(outBufferListPtr->mBuffers[c].mData) + frame;
            if (running) {
                sp_bal_compute(sp, bal_, in, comparator, out);
            } else {
                *out = *in;
            }
        }
    }
}

void SXBalancerAudioUnit::createParameters()
{
    defaultFormat = AVAudioFormat(SXSettings::sampleRate(), SXSettings::channelCount());
    kernel_.init(int32_t(defaultFormat->channelCount()), defaultFormat->sampleRate());
    // The tree is empty because the unit has no parameters; the observer and provider have nothing
    // to serve.
    auto tree = AUParameterTree::createTree({});
    tree->setImplementorValueObserver([](AUParameter &, AUValue) {});
    tree->setImplementorValueProvider([](AUParameter &) { return 0.0f; });
    setParameterTree(tree);
    inputBus_.initBus(*defaultFormat, 8);
    comparatorBus_.initBus(*defaultFormat, 8);
    // The order fixes the bus numbers, input 0 and comparator 1, which the render block's pulls
    // and the node's connections rely on.
    inputBusArray = std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::input,
                                                          std::vector{inputBus_.bus, comparatorBus_.bus});
}

void SXBalancerAudioUnit::allocateRenderResources()
{
    SXAudioUnit::allocateRenderResources();
    const uint32_t channels = inputBus_.bus->format().channelCount();
    if (outputBus->format().channelCount() != channels || comparatorBus_.bus->format().channelCount() != channels) {
        // The base allocation has already run, so the allocated state is taken back before
        // throwing. A stereo input with a mono comparator ends here.
        setRenderResourcesAllocated(false);
        throwOSStatusError(kAudioUnitErr_FailedInitialization,
                           "SXBalancer needs its output and comparator in the input's channel count");
    }
    inputBus_.allocateBuffer(maximumFramesToRender());
    comparatorBus_.allocateBuffer(maximumFramesToRender());
    // The formats may have changed since createParameters, so the kernel is rebuilt at the rate
    // and channel count it will render with.
    kernel_.init(int32_t(outputBus->format().channelCount()), outputBus->format().sampleRate());
}

void SXBalancerAudioUnit::deallocateRenderResources()
{
    SXAudioUnit::deallocateRenderResources();
    inputBus_.deallocateBuffer();
    comparatorBus_.deallocateBuffer();
}

// The block holds a plain pointer to the unit, so the unit must outlive it. Either pull failing
// returns its status before the kernel runs.
AUInternalRenderBlock SXBalancerAudioUnit::internalRenderBlock()
{
    return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                  std::int64_t, AudioBufferList *output, const AURenderEvent *events,
                  const AURenderPullInputBlock &pull) -> OSStatus {
        AudioUnitRenderActionFlags inputFlags = 0;
        OSStatus status = inputBus_.pullInputAudio(&inputFlags, timestamp, frames, 0, pull);
        if (status != noErr) {
            return status;
        }
        AudioUnitRenderActionFlags comparatorFlags = 0;
        status = comparatorBus_.pullInputAudio(&comparatorFlags, timestamp, frames, 1, pull);
        if (status != noErr) {
            return status;
        }
        AudioBufferList *input = inputBus_.mutableAudioBufferList;
        // A host may pass null data pointers and leave the buffers to the unit. The output then
        // borrows the input's memory and the kernel works in place, each sample being read before
        // it is overwritten.
        if (output->mBuffers[0].mData == nullptr) {
            for (uint32_t i = 0; i < output->mNumberBuffers && i < input->mNumberBuffers; ++i) {
                output->mBuffers[i].mData = input->mBuffers[i].mData;
            }
        }
        kernel_.outBufferListPtr = output;
        kernel_.inBufferListPtr = input;
        kernel_.compBufferListPtr = comparatorBus_.mutableAudioBufferList;
        kernel_.processWithEvents(timestamp, frames, events);
        return noErr;
    };
}

std::shared_ptr<SXBalancer> SXBalancer::make(std::shared_ptr<SXNode> input, std::shared_ptr<SXNode> comparator)
{
    auto node = std::make_shared<SXBalancer>(Key{});
    registerComponent();
    // The completion holds the node weakly, so a node dropped before its unit arrives is not kept
    // alive. The two sources are held strongly until then.
    std::weak_ptr<SXBalancer> weak = node;
    instantiateAudioUnit(ComponentDescription, [weak, input, comparator](std::shared_ptr<AVAudioUnit> avUnit) {
        auto self = weak.lock();
        if (!self) {
            SXLog({"Error: self is nil"});
            return;
        }
        self->setAvAudioUnit(avUnit);
        self->setAvAudioNode(avUnit);
        // The cast gives null for a unit of another type, and start and stop then do nothing.
        self->internalAU = std::dynamic_pointer_cast<SXBalancerAudioUnit>(avUnit->audioUnit());
        if (input) {
            // The input takes the next free bus, while the comparator is tied to bus 1 even when
            // no input is given.
            input->connect(std::static_pointer_cast<SXInput>(self), self->nextInput()->bus);
        }
        if (comparator) {
            comparator->connect(std::static_pointer_cast<SXInput>(self), 1);
        }
    });
    return node;
}

// Before the unit has arrived the call is dropped, not remembered for later.
void SXBalancer::start()
{
    if (internalAU) {
        internalAU->start();
    }
}

void SXBalancer::stop()
{
    if (internalAU) {
        internalAU->stop();
    }
}
