/*
 * Supplies what the system effect units share around their DSPs: buses, a parameter tree,
 * preparation and a render block, plus the list that registers them. Initialisation makes the
 * buses, and the derived template then publishes the DSP's parameters, whose reads and writes go
 * through virtual accessors. Allocation checks the formats and prepares the DSP; after that, a
 * render cycle pulls input into the output buffers and processes it there. Time effects replace
 * that render block with their own but share the rest.
 */
#include "Platform/AVFoundation/SystemEffects/AUSystemEffect.hpp"


#include <vector>

namespace {
constexpr double kDefaultSampleRate = 44100.0;
constexpr AVAudioChannelCount kDefaultChannels = 2;
} // namespace

// Both buses start with the same format, which allocateRenderResources() requires them to have.
void AUSystemEffectBase::initWithComponentDescription(const AudioComponentDescription &description,
                                                      AudioComponentInstantiationOptions options)
{
    AUAudioUnit::initWithComponentDescription(description, options);
    const AVAudioFormat format(kDefaultSampleRate, kDefaultChannels);
    inputs_ = std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::input,
                                                    std::vector{AUAudioUnitBus::make(format)});
    outputs_ = std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::output,
                                                     std::vector{AUAudioUnitBus::make(format)});
}

// Call this only once a shared_ptr owns the unit, so not from a constructor: weak_from_this()
// would be empty there, and the callbacks would do nothing.
void AUSystemEffectBase::publish(std::span<const SystemEffectParameter> parameters,
                                 std::span<const AUParameterAddress> readOuts)
{
    std::vector<std::shared_ptr<AUParameterNode>> children;
    constexpr auto readWrite = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    for (const SystemEffectParameter &p : parameters) {
        auto parameter = AUParameterTree::createParameter(p.identifier, p.name, p.address, p.minValue,
                                                          p.maxValue, p.unit, std::nullopt, readWrite);
        // Set before the observer is installed, so the default reaches the tree but is not written
        // to the DSP.
        parameter->setValue(p.defaultValue);
        children.push_back(std::move(parameter));
    }
    // Read-outs carry no writable flag. Their identifiers come from the address, so address 7
    // gives "readOut7".
    for (AUParameterAddress address : readOuts) {
        children.push_back(AUParameterTree::createParameter(
            "readOut" + std::to_string(address), "Read-out " + std::to_string(address), address, -1e9f, 1e9f,
            AudioUnitParameterUnit::Generic, std::nullopt, kAudioUnitParameterFlag_IsReadable));
    }
    auto tree = AUParameterTree::createTree(std::move(children));
    // The tree may outlive the unit: its callbacks hold the unit weakly.
    std::weak_ptr<AUAudioUnit> unit = weak_from_this();
    // The locked pointer keeps the unit alive during the call, which makes the raw this valid
    // inside the branch.
    tree->setImplementorValueObserver([unit, this](AUParameter &parameter, AUValue value) {
        if (auto alive = unit.lock()) {
            setDSPParameter(parameter.address(), value);
        }
    });
    tree->setImplementorValueProvider([unit, this](AUParameter &parameter) {
        auto alive = unit.lock();
        return alive ? dspParameter(parameter.address()) : AUValue(0);
    });
    setParameterTree(std::move(tree));
}

void AUSystemEffectBase::allocateRenderResources()
{
    const AVAudioFormat &in = (*inputs_)[0]->format();
    const AVAudioFormat &out = (*outputs_)[0]->format();
    // The DSP works in place, so one set of buffers has to serve as both input and output.
    if (in != out) {
        throwOSStatusError(kAudioUnitErr_FormatNotSupported, "input and output formats must match");
    }
    AUAudioUnit::allocateRenderResources();
    try {
        prepareDSP(out.sampleRate(), out.channelCount(), maximumFramesToRender());
    } catch (...) {
        // The base class has already marked the resources as allocated; this takes it back so that
        // a unit whose DSP failed to prepare does not count as ready.
        setRenderResourcesAllocated(false);
        throw;
    }
}

// The block captures a bare this, so the unit must outlive it.
AUInternalRenderBlock AUSystemEffectBase::internalRenderBlock()
{
    return [this](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                  std::int64_t, AudioBufferList *output, const AURenderEvent *,
                  const AURenderPullInputBlock &pull) -> OSStatus {
        if (!pull) {
            return kAudioUnitErr_NoConnection;
        }
        // The input arrives in the output buffers, where the DSP works in place. Its flags are
        // the input's: a silent input need not give a silent output (delays, holds).
        AudioUnitRenderActionFlags pullFlags = 0;
        const OSStatus status = pull(&pullFlags, timestamp, frames, 0, output);
        if (status != noErr) {
            return status;
        }
        DenormalGuard guard;
        float *channels[AudioBufferList::kMaxBuffers];
        // Limits the count to the size of the local pointer array.
        const std::uint32_t count = std::min(output->mNumberBuffers, AudioBufferList::kMaxBuffers);
        for (std::uint32_t c = 0; c < count; ++c) {
            channels[c] = static_cast<float *>(output->mBuffers[c].mData);
            if (channels[c] == nullptr) {
                return kAudio_ParamError;
            }
        }
        // processDSP() must stay on the left of the &&: with the operands swapped, a null flags
        // pointer would skip the processing altogether.
        if (processDSP(channels, count, frames, (pullFlags & kAudioUnitRenderAction_OutputIsSilence) != 0) &&
            flags) {
            *flags |= kAudioUnitRenderAction_OutputIsSilence;
        }
        return noErr;
    };
}

namespace {
// Builds a registry entry whose factory makes the given unit class from the description it is
// asked for.
template <class Unit>
AudioComponentRegistration systemEffect(OSType subtype, std::string name, OSType type = kAudioUnitType_Effect)
{
    return {{type, subtype, kAudioUnitManufacturer_Apple, 0, 0},
            [](const AudioComponentDescription &d, AudioComponentInstantiationOptions o)
                -> std::shared_ptr<AUAudioUnit> { return AUAudioUnit::make<Unit>(d, o); },
            std::move(name),
            1};
}
} // namespace

// The two time effects are listed as format converters, the type their nodes ask for; under the
// default effect type those descriptions would not match.
std::vector<AudioComponentRegistration> AudioComponentSystemEffects()
{
    return {systemEffect<AUDynamicsProcessor>(kAudioUnitSubType_DynamicsProcessor, "AUDynamicsProcessor"),
            systemEffect<AUPeakLimiter>(kAudioUnitSubType_PeakLimiter, "AUPeakLimiter"),
            systemEffect<AUDistortion>(kAudioUnitSubType_Distortion, "AUDistortion"),
            systemEffect<AUHighPassFilter>(kAudioUnitSubType_HighPassFilter, "AUHighPassFilter"),
            systemEffect<AULowPassFilter>(kAudioUnitSubType_LowPassFilter, "AULowPassFilter"),
            systemEffect<AUHighShelfFilter>(kAudioUnitSubType_HighShelfFilter, "AUHighShelfFilter"),
            systemEffect<AULowShelfFilter>(kAudioUnitSubType_LowShelfFilter, "AULowShelfFilter"),
            systemEffect<AUDelay>(kAudioUnitSubType_Delay, "AUDelay"),
            systemEffect<AUReverb>(kAudioUnitSubType_Reverb, "AUReverb"),
            systemEffect<AUReverb2>(kAudioUnitSubType_Reverb2, "AUReverb2"),
            systemEffect<AUTimePitch>(kAudioUnitSubType_TimePitch, "AUTimePitch", kAudioUnitType_FormatConverter),
            systemEffect<AUVarispeed>(kAudioUnitSubType_Varispeed, "AUVarispeed", kAudioUnitType_FormatConverter)};
}
