/*
 * Connects the guitar kernel to the audio unit's parameters, buses and render callback.
 * createParameters prepares a default format and builds the tree, whose observer and provider
 * write and read the kernel's UI values. allocateRenderResources then initialises the kernel
 * again, which is when those values reach the sound. Each render call pulls input into the input
 * bus, settles where output goes and lets the kernel process the frames and events.
 */
#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessorAudioUnit.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <array>
#include <vector>

namespace {

// A row carries no address: its position in kParameters is the address.
struct Parameter {
    const char *identifier;
    const char *name;
    AUValue minimum, maximum, value;
};
// The three equaliser gains have always shared one display name.
constexpr std::array<Parameter, 6> kParameters{{
    {"preGain", "Pregain", 0, 10, 5},
    {"postGain", "Postgain", 0, 1, 0.7f},
    {"lowGain", "Low frequencies.", -1, 1, 0},
    {"midGain", "Low frequencies.", -1, 1, 0},
    {"highGain", "Low frequencies.", -1, 1, 0},
    {"distortion", "Distortion Amount", 1, 20, 1},
}};

} // namespace

// Needs a unit already owned by a shared_ptr, since shared_from_this is called below; it cannot
// run from a constructor.
void SXTarkelGuitarProcessorAudioUnit::createParameters()
{
    setRampDuration(SXSettings::rampDuration());
    defaultFormat = AVAudioFormat(SXSettings::sampleRate(), SXSettings::channelCount());
    kernel_.init(int32_t(defaultFormat->channelCount()), defaultFormat->sampleRate());
    inputBus_.initBus(*defaultFormat, 8);
    inputBusArray =
        std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::input, std::vector{inputBus_.bus});

    std::vector<std::shared_ptr<AUParameter>> parameters;
    // The index must match the kernel's Address enumerators, so the rows cannot be reordered
    // alone: row 3 is midGain in both.
    for (std::size_t address = 0; address < kParameters.size(); ++address) {
        const Parameter &p = kParameters[address];
        auto parameter = parameterWithIdentifier(p.identifier, p.name, address, p.minimum, p.maximum,
                                                 AudioUnitParameterUnit::Generic);
        parameter->setValue(p.value);
        // The tree's observer is not installed yet, so setValue above does not reach the kernel
        // and the default is passed on by hand.
        kernel_.setParameter(address, parameter->value());
        parameters.push_back(std::move(parameter));
    }
    auto tree = treeWithChildren(parameters);
    setParameterTree(tree);
    // The tree may outlive the unit.
    std::weak_ptr<SXTarkelGuitarProcessorAudioUnit> unit =
        std::static_pointer_cast<SXTarkelGuitarProcessorAudioUnit>(shared_from_this());
    // Capturing a weak pointer also avoids a cycle in which the unit holds the tree and the tree's
    // callbacks hold the unit.
    tree->setImplementorValueObserver([unit](AUParameter &parameter, AUValue value) {
        if (auto alive = unit.lock()) {
            alive->kernel_.setParameter(parameter.address(), value);
        }
    });
    // Reads answer 0 once the unit is gone.
    tree->setImplementorValueProvider([unit](AUParameter &parameter) {
        auto alive = unit.lock();
        return alive ? alive->kernel_.getParameter(parameter.address()) : 0.0f;
    });
}

void SXTarkelGuitarProcessorAudioUnit::allocateRenderResources()
{
    SXAudioUnit::allocateRenderResources();
    const AVAudioFormat &output = outputBus->format();
    // The kernel reads and writes matching channel indices, so the two buses must agree. The base
    // has already run by now, hence the allocated flag is cleared before throwing.
    if (output.channelCount() != inputBus_.bus->format().channelCount()) {
        setRenderResourcesAllocated(false);
        throwOSStatusError(kAudioUnitErr_FailedInitialization, "input and output channel counts differ");
    }
    inputBus_.allocateBuffer(maximumFramesToRender());
    // Gives the kernel fresh filters and restarts the ramps from the UI values, picking up
    // parameter changes made since the last init.
    kernel_.init(int32_t(output.channelCount()), output.sampleRate());
    kernel_.reset();
}

void SXTarkelGuitarProcessorAudioUnit::deallocateRenderResources()
{
    SXAudioUnit::deallocateRenderResources();
    kernel_.destroy();
    inputBus_.deallocateBuffer();
}

// Bypass does not halt rendering: a stopped kernel copies its input to the output while its ramps
// keep moving.
void SXTarkelGuitarProcessorAudioUnit::setShouldBypassEffect(bool bypass)
{
    if (bypass) {
        kernel_.stop();
    } else {
        kernel_.start();
    }
}

AUInternalRenderBlock SXTarkelGuitarProcessorAudioUnit::internalRenderBlock()
{
    // The block holds a plain pointer to the unit, so it must not be called after the unit is
    // destroyed.
    return [this](AudioUnitRenderActionFlags *actionFlags, const AudioTimeStamp *timestamp,
                  AUAudioFrameCount frameCount, std::int64_t, AudioBufferList *outputData,
                  const AURenderEvent *events, const AURenderPullInputBlock &pullInputBlock) -> OSStatus {
        const OSStatus status =
            inputBus_.pullInputAudio(actionFlags, timestamp, frameCount, 0, pullInputBlock);
        // When the pull fails, the kernel is not run and its ramps and filters stay where they
        // were.
        if (status != noErr) {
            return status;
        }
        AudioBufferList *input = inputBus_.mutableAudioBufferList;
        // A null first buffer means the caller supplied no storage. Sharing the input's memory
        // works because the kernel reads each sample before writing the same position.
        if (outputData->mNumberBuffers > 0 && outputData->mBuffers[0].mData == nullptr) {
            // In place: the output is the input bus's storage.
            for (uint32_t i = 0; i < outputData->mNumberBuffers && i < input->mNumberBuffers; ++i) {
                outputData->mBuffers[i].mData = input->mBuffers[i].mData;
                outputData->mBuffers[i].mDataByteSize = input->mBuffers[i].mDataByteSize;
            }
        }
        // Both lists are set anew on every call and before processing, as the kernel's process
        // returns at once if either is null.
        kernel_.outBufferListPtr = outputData;
        kernel_.inBufferListPtr = input;
        kernel_.processWithEvents(timestamp, frameCount, events);
        return noErr;
    };
}
