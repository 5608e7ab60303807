/*
 * Turns the host's render calls into pulls from an offline AVAudioEngine whose output is fed by
 * the sound engine's last node. Initialization sets the shared manager's engine before the sound
 * engine is made; allocation then adopts the output bus's format, starts the engine and schedules
 * a timer on the main run loop. While rendering, events go straight to the sound engine, and
 * parameter changes and controller messages are also pushed to a lock-free queue, because their
 * observers are told on the control side. Timer ticks, state reads and deallocation empty that
 * queue.
 */
#include "TessalyPiano/AudioUnit/TessalyPiano_AudioUnit.hpp"

#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/MIDI/SXMIDIEvent.hpp"
#include "Sonorix/Nodes/SXNode.hpp"
#include "TessalyPiano/DataModel/DebugPrint.hpp"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Guards the installed factories; readers take a copy under it, so a unit being made keeps its own
// set even if another is installed meanwhile.
std::mutex dependenciesMutex;
TessalyPiano_AudioUnit::Dependencies installedDependencies;

// How often the main queue collects what the render thread passed on.
constexpr double kDeliveryInterval = 0.02;

// Reads the code from its highest byte down, so 0x61756D75 gives "aumu". A single byte outside
// printable ASCII turns the whole result into "fail".
std::string fourCharacterText(OSType code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>((code >> shift) & 0xFF);
        // Plain ASCII reads the same in Mac OS Roman; other bytes are not decoded here.
        if (byte < 0x20 || byte > 0x7E) {
            return "fail";
        }
        text.push_back(char(byte));
    }
    return text;
}

void printComponentDescription(const AudioComponentDescription &description)
{
    std::string process = "unknown";
    if (FILE *file = std::fopen("/proc/self/comm", "r")) {
        char name[64] = {};
        if (std::fgets(name, sizeof name, file)) {
            process = name;
            // fgets keeps the line's newline. For a text of newlines alone the search gives npos,
            // and npos + 1 wraps to 0, which erases everything.
            process.erase(process.find_last_not_of('\n') + 1);
        }
        std::fclose(file);
    }
    char flags[16];
    std::snprintf(flags, sizeof flags, "%#010x", description.componentFlags);
    std::printf("\nProcess Name: %s PID: %d\n", process.c_str(), int(getpid()));
    std::printf("Kestrin_Mk_IDemo (\n          type: %s\n       subtype: %s\n  manufacturer: %s\n         flags: %s\n)",
                fourCharacterText(description.componentType).c_str(),
                fourCharacterText(description.componentSubType).c_str(),
                fourCharacterText(description.componentManufacturer).c_str(), flags);
    std::fflush(stdout);
}

// Translates a pull's outcome into the status the host receives. An error for which the engine
// gave no code still becomes a failure, so it cannot pass as noErr.
OSStatus manualRenderingFailure(AVAudioEngineManualRenderingStatus status, OSStatus engineError) noexcept
{
    switch (status) {
    case AVAudioEngineManualRenderingStatus::success:
    case AVAudioEngineManualRenderingStatus::insufficientDataFromInputNode: // the piano has no input
        return noErr;
    case AVAudioEngineManualRenderingStatus::cannotDoInCurrentContext:
        return kAudioUnitErr_CannotDoInCurrentContext;
    case AVAudioEngineManualRenderingStatus::error:
        break;
    }
    return engineError != noErr ? engineError : kAudioUnitErr_FailedInitialization;
}

} // namespace

void TessalyPiano_AudioUnit::setDependencies(Dependencies dependencies)
{
    std::lock_guard lock(dependenciesMutex);
    installedDependencies = std::move(dependencies);
}

TessalyPiano_AudioUnit::Dependencies TessalyPiano_AudioUnit::dependencies()
{
    std::lock_guard lock(dependenciesMutex);
    return installedDependencies;
}

TessalyPiano_AudioUnit::TessalyPiano_AudioUnit() = default;

TessalyPiano_AudioUnit::~TessalyPiano_AudioUnit()
{
    // The timer's callback holds the unit only weakly, so the unit can be destroyed while the
    // timer is still scheduled.
    if (deliveryTimer_) {
        deliveryTimer_->invalidate();
    }
}

// Runs twice in a unit's life before sound: at initialization with the settings' format, and at
// each allocation with the format the output bus has by then.
void TessalyPiano_AudioUnit::configureManualRendering(const AVAudioFormat &format)
{
    // The engine takes a new rendering set-up only while stopped.
    if (engine_->isRunning()) {
        engine_->stop();
    }
    engine_->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, kEngineMaximumFrames);
}

void TessalyPiano_AudioUnit::initWithComponentDescription(const AudioComponentDescription &description,
                                                          AudioComponentInstantiationOptions options)
{
    const Dependencies made = dependencies();
    if (!made.makeSoundEngine) {
        throwOSStatusError(kAudioUnitErr_FailedInitialization, "no sound engine is installed for the piano");
    }
    presetsList_ = made.presetsManager ? made.presetsManager() : PresetsManager::shared();
    debugPrint("AU Init");

    SXSettings::setSampleRate(SXSettings::session().sampleRate());
    SXSettings::setDisableAVAudioSessionCategoryManagement(true);

    // Set before the conductor exists: every node attaches to the manager's engine when made.
    engine_ = AVAudioEngine::make();
    SXManager::setEngine(engine_);
    try {
        conductor_ = made.makeSoundEngine(presetsList_);
        // The node must be connected and manual rendering enabled before the start below.
        SXManager::setOutput(conductor_->outputNode());
        configureManualRendering(SXSettings::audioFormat());
        try {
            SXManager::start();
        } catch (...) {
            // Not running yet is no failure here: allocation starts it again and reports.
        }
        SXAUv3ExtensionAudioUnit::initWithComponentDescription(description, options);
        setMaximumFramesToRender(kDefaultMaximumFramesToRender);
        setOutputBusArrays();
    } catch (...) {
        SXLog({"Could not init audio unit"}, SXLogCategory::general(), OSLogType::info);
        throw;
    }
    setParameterTree(conductor_->parameterTree());

    // The unit keeps this block itself, so capturing a strong pointer would make the unit own
    // itself and never be freed.
    std::weak_ptr<AUAudioUnit> weakSelf = weak_from_this();
    setInternalRenderBlock([weakSelf](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp,
                                      AUAudioFrameCount frameCount, std::int64_t, AudioBufferList *outputData,
                                      const AURenderEvent *realtimeEventListHead,
                                      const AURenderPullInputBlock &) -> OSStatus {
        // The locked pointer keeps the unit alive until the render call returns; once the unit is
        // gone, the host gets a nonzero status instead of a call into freed memory.
        const std::shared_ptr<AUAudioUnit> unit = weakSelf.lock();
        if (!unit) {
            return 1;
        }
        return static_cast<TessalyPiano_AudioUnit &>(*unit).render(timestamp, frameCount, outputData,
                                                                    realtimeEventListHead);
    });
    printComponentDescription(description);
}

// Sets up everything a render call relies on, in order: engine format, running engine, fallback
// output memory, the base's resources. The timer comes last, so a failure in an earlier step
// leaves no new timer behind.
void TessalyPiano_AudioUnit::allocateRenderResources()
{
    const AVAudioFormat format = outputBus()->format();
    configureManualRendering(format);
    SXSettings::setDisableAVAudioSessionCategoryManagement(true);
    SXSettings::setSampleRate(format.sampleRate());

    // A failed manager start is held back, because it matters only if the engine is not running
    // afterwards. The engine is then started directly, and if that fails too, the manager's
    // earlier error is reported in preference to the second one.
    std::exception_ptr startFailure;
    try {
        SXManager::start();
    } catch (...) {
        startFailure = std::current_exception();
    }
    if (!engine_->isRunning()) {
        try {
            engine_->start();
        } catch (...) {
            std::rethrow_exception(startFailure ? startFailure : std::current_exception());
        }
    }

    // Sized for the longest call the host may make, since render uses it when such a call brings
    // no memory and takes several pulls.
    ownOutput_ = AVAudioPCMBuffer::make(format, maximumFramesToRender());
    if (!ownOutput_) {
        throwOSStatusError(kAudioUnitErr_FailedInitialization, "no output storage for the render size");
    }
    SXAUv3ExtensionAudioUnit::allocateRenderResources();

    std::weak_ptr<AUAudioUnit> weakSelf = weak_from_this();
    // If the unit is gone by the next tick, the timer cancels itself.
    deliveryTimer_ = Timer::scheduledTimer(RunLoop::main(), kDeliveryInterval, true, [weakSelf](Timer &timer) {
        if (auto unit = weakSelf.lock()) {
            static_cast<TessalyPiano_AudioUnit &>(*unit).deliverRenderThreadMessages();
        } else {
            timer.invalidate();
        }
    });
}

void TessalyPiano_AudioUnit::deallocateRenderResources()
{
    engine_->stop();
    SXAUv3ExtensionAudioUnit::deallocateRenderResources();
    if (deliveryTimer_) {
        deliveryTimer_->invalidate();
        deliveryTimer_.reset();
    }
    // With the timer gone, this last pass delivers what was queued since its final tick.
    deliverRenderThreadMessages();
}

// Empties the queue in the order the render thread filled it. The lock keeps the timer, a state
// read and a deallocation from popping at the same time; the render thread only pushes and never
// waits for it.
void TessalyPiano_AudioUnit::deliverRenderThreadMessages() const
{
    std::lock_guard lock(deliveryMutex_);
    // State reads are const, yet they must drain the queue first, hence the cast.
    auto &queue = const_cast<SonorixCore::LockFreeQueue<RenderThreadMessage, 1024> &>(renderThreadMessages_);
    RenderThreadMessage message;
    while (queue.pop(message)) {
        switch (message.kind) {
        case RenderThreadMessage::Kind::parameter:
            conductor_->parameterChangedWhileRendering(message.address, message.value);
            break;
        case RenderThreadMessage::Kind::controller:
            conductor_->announceMIDIController(message.bytes[0], message.bytes[1], message.bytes[2]);
            break;
        }
    }
    // Runs even when the queue was empty, as the sound engine may hold work of its own.
    conductor_->deliverRenderThreadWork();
}

// MARK: rendering

OSStatus TessalyPiano_AudioUnit::render(const AudioTimeStamp *timestamp, AUAudioFrameCount frameCount,
                                        AudioBufferList *outputData, const AURenderEvent *events) noexcept
{
    if (timestamp == nullptr || outputData == nullptr) {
        return kAudio_ParamError;
    }
    DenormalGuard denormals;
    // The first buffer stands for all: a host either lends memory or leaves the pointers null to
    // be filled in.
    const bool lendsMemory = outputData->mNumberBuffers > 0 && outputData->mBuffers[0].mData != nullptr;
    // A call longer than the storage made at allocation, or one made before any allocation, is
    // refused here.
    if (!lendsMemory && frameCount > kEngineMaximumFrames) {
        // Several pulls need memory that stays put: the unit's own.
        if (!ownOutput_ || frameCount > ownOutput_->frameCapacity()) {
            return kAudioUnitErr_TooManyFramesToProcess;
        }
        const AudioBufferList &own = *ownOutput_->audioBufferList();
        for (uint32_t i = 0; i < outputData->mNumberBuffers && i < own.mNumberBuffers; ++i) {
            outputData->mBuffers[i].mData = own.mBuffers[i].mData;
        }
    }
    const auto start = AUEventSampleTime(timestamp->mSampleTime);
    const AVAudioEngineManualRenderingBlock &pull = engine_->manualRenderingBlock();
    const AURenderEvent *event = events;
    // Without parameter changes, a call of 10000 frames becomes parts of 4096, 4096 and 1808.
    for (AUAudioFrameCount done = 0; done < frameCount;) {
        AUAudioFrameCount frames = std::min(frameCount - done, kEngineMaximumFrames);
        const AUEventSampleTime segmentStart = start + done;
        // May shorten `frames`, and moves `event` past what it handled. Whether this is the last
        // part is judged from the length before shortening; a shortened part is followed by
        // another, which is judged afresh.
        handleEvents(event, segmentStart, frames, done + frames == frameCount);

        // Works on a copy, so the host's own pointers stay at the start of its buffers while each
        // part writes further in.
        AudioBufferList part = *outputData;
        for (uint32_t i = 0; i < part.mNumberBuffers; ++i) {
            AudioBuffer &buffer = part.mBuffers[i];
            if (buffer.mData) {
                // Samples are floats, so the step is counted in samples: at 4096 frames done, a
                // mono buffer advances by 4096 and an interleaved stereo one by 8192.
                buffer.mData = static_cast<float *>(buffer.mData) + std::size_t(done) * buffer.mNumberChannels;
            }
            // A channel count of zero is taken as one, so 512 frames give 2048 bytes.
            buffer.mDataByteSize = frames * uint32_t(sizeof(float)) * std::max(buffer.mNumberChannels, 1u);
        }
        OSStatus engineError = noErr;
        const AVAudioEngineManualRenderingStatus rendered = pull(frames, &part, &engineError);
        const OSStatus status = manualRenderingFailure(rendered, engineError);
        if (status != noErr) {
            return status;
        }
        if (done == 0 && !lendsMemory) {
            // A single pull pointed the host's empty buffers at the engine's memory.
            for (uint32_t i = 0; i < outputData->mNumberBuffers; ++i) {
                if (outputData->mBuffers[i].mData == nullptr) {
                    outputData->mBuffers[i].mData = part.mBuffers[i].mData;
                }
            }
        }
        done += frames;
    }
    // The sizes the host reads must cover the whole call, not just the last part.
    for (uint32_t i = 0; i < outputData->mNumberBuffers; ++i) {
        outputData->mBuffers[i].mDataByteSize =
            frameCount * uint32_t(sizeof(float)) * std::max(outputData->mBuffers[i].mNumberChannels, 1u);
    }
    return noErr;
}

// Takes `frames` of at least 1. In a part of 512 frames from 1000, a parameter event at 1100 cuts
// the part to 100 frames and stays pending; the next part starts at 1100, where the event no
// longer lies after the start and is applied at offset 0. Notes need no cut, because they carry
// their offset with them.
void TessalyPiano_AudioUnit::handleEvents(const AURenderEvent *&event, AUEventSampleTime segmentStart,
                                          AUAudioFrameCount &frames, bool lastPart) noexcept
{
    for (; event != nullptr; event = event->head.next) {
        const AUEventSampleTime time = event->head.eventSampleTime;
        const AUEventSampleTime segmentEnd = segmentStart + frames;
        const bool isParameter = event->head.eventType == AURenderEventType::Parameter ||
                                 event->head.eventType == AURenderEventType::ParameterRamp;
        if (time >= segmentEnd && !lastPart) {
            return; // a later part's
        }
        // The strict comparison with the start guarantees a shortened part of at least one frame,
        // so the render loop always advances.
        if (isParameter && time > segmentStart && time < segmentEnd) {
            // The pull stops where the value changes, so the new value sounds from its frame on.
            frames = AUAudioFrameCount(time - segmentStart);
            return;
        }
        // An event before the part plays at its start, one past the call's end (a host's
        // mistake) at its last frame.
        const auto offset = std::uint64_t(std::clamp<AUEventSampleTime>(time - segmentStart, 0, frames - 1));
        switch (event->head.eventType) {
        case AURenderEventType::Parameter:
        // A ramp is applied like a plain change: its value takes effect at once and its duration
        // is not read.
        case AURenderEventType::ParameterRamp: {
            const AUParameterEvent &parameter = event->parameter;
            conductor_->renderParameterEvent(parameter.parameterAddress, parameter.value, offset);
            // The sound has already changed by now; this message lets the parameter tree catch up
            // on the control side.
            renderThreadMessages_.push(
                {RenderThreadMessage::Kind::parameter, parameter.parameterAddress, parameter.value, {}});
            break;
        }
        case AURenderEventType::MIDI:
            handleMIDIEvent(offset, event->MIDI.data);
            break;
        default:
            break;
        }
    }
}

// Splits the status byte into message kind and channel: 0x93 is kind 9, a note-on, on channel 3
// counted from zero.
void TessalyPiano_AudioUnit::handleMIDIEvent(std::uint64_t offset, const std::uint8_t (&bytes)[3]) noexcept
{
    const std::uint8_t status = bytes[0];
    if (status < 0x80 || status > 0xEF) {
        return; // system messages and stray data bytes
    }
    const std::uint8_t channel = status & 0x0F;
    switch (status >> 4) {
    case 0x9:
        // In MIDI a note-on with velocity 0 means note-off.
        if (bytes[2] > 0) {
            conductor_->playNote(bytes[1], bytes[2], channel, offset);
        } else {
            conductor_->stopNote(bytes[1], channel, offset);
        }
        break;
    case 0x8:
        conductor_->stopNote(bytes[1], channel, offset);
        break;
    case 0xB:
        // The bytes are queued in the order announceMIDIController takes them: channel,
        // controller, value.
        renderThreadMessages_.push({RenderThreadMessage::Kind::controller, 0, 0, {channel, bytes[1], bytes[2]}});
        conductor_->receivedMIDIController(bytes[1], bytes[2], channel, offset);
        break;
    case 0xE:
        // Joins two 7-bit halves, low one first, into 0 … 16383; bytes 0x00 and 0x40 give 8192,
        // the wheel's centre.
        conductor_->receivedMIDIPitchWheel(std::uint16_t(bytes[1] | (std::uint16_t(bytes[2]) << 7)), channel, offset);
        break;
    default:
        break; // aftertouch and program changes do nothing at this level
    }
}

// MARK: overview

std::vector<AUParameterAddress> TessalyPiano_AudioUnit::parametersForOverview(std::size_t count) const
{
    debugPrint("Host wants the best " + std::to_string(count) + " parameters");
    // The fixed picks are ordered so that each longer list begins with the shorter one.
    switch (count) {
    case 1:
        return {2};
    case 4:
        return {2, 1, 10, 18};
    case 8:
        return {2, 1, 10, 18, 19, 11, 15, 14};
    default:
        break;
    }
    // Other counts take the tree's parameters in its own order, and fewer than asked when it runs
    // out; a count of 0 or a missing tree gives an empty list.
    std::vector<AUParameterAddress> addresses;
    if (const auto tree = parameterTree()) {
        for (const auto &parameter : tree->allParameters()) {
            if (addresses.size() == count) {
                break;
            }
            addresses.push_back(parameter->address());
        }
    }
    return addresses;
}
