/*
 * Renders an audio unit as part of an engine cycle and turns note and controller calls into MIDI
 * messages. During a cycle, render() publishes the context, runs the unit's render block, and that
 * block calls back into pullInput_ for its input. The context is visible only to the thread that
 * is rendering this unit, and only until the render block returns. MIDI calls all pass through
 * send(), which queues bytes on the registered unit.
 */
#include "Platform/AVFoundation/AVAudioUnit.hpp"

#include "Platform/AudioToolbox/AUAudioUnit.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"

#include <cstring>

namespace {
// The unit rendering on this thread: a pull block called on any other thread is outside the
// render cycle, whatever the render thread is doing at that moment.
thread_local const AVAudioUnit *renderingUnit = nullptr;
} // namespace

AVAudioUnit::AVAudioUnit(std::shared_ptr<AURenderUnit> unit) : unit_(std::move(unit))
{
    // The block holds a bare this, so it must not be called after the node is destroyed.
    pullInput_ = [this](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *timestamp,
                        AUAudioFrameCount frames, std::int64_t bus, AudioBufferList *data) -> OSStatus {
        // The thread-local test comes first, so context_ is read only on the thread that set it.
        AVAudioNodeRenderContext *context = renderingUnit == this ? context_ : nullptr;
        if (!context && data && timestamp && unit_->pullsInputAtOwnPace()) {
            // Outside the cycle only a unit that pulls at its own pace may pull, on the
            // caller's thread and time line.
            const auto engine = this->engine();
            return engine ? engine->pullOffCycle(*this, AVAudioNodeBus(bus), frames, *timestamp, *data)
                          : kAudioUnitErr_NoConnection;
        }
        if (!context || !data) {
            return kAudioUnitErr_NoConnection;
        }
        // The limit depends on the unit. In a 512-frame cycle an ordinary unit asking for 600
        // frames is refused, while one pulling at its own pace may ask for up to maximumFrames().
        if (context->pullsAtOwnPace() ? frames > context->maximumFrames() : frames > context->frames) {
            return context->pullsAtOwnPace() ? kAudioUnitErr_TooManyFramesToProcess : kAudioUnitErr_NoConnection;
        }
        AudioBufferList *scratch = context->inputScratch();
        // Buffers that arrive without memory borrow scratch memory. Channels beyond the scratch
        // list share its last buffer: with two scratch buffers, channel 2 uses index 1.
        for (std::uint32_t c = 0; c < data->mNumberBuffers; ++c) {
            if (!data->mBuffers[c].mData && scratch->mNumberBuffers > 0) {
                const std::uint32_t s = c < scratch->mNumberBuffers ? c : scratch->mNumberBuffers - 1;
                data->mBuffers[c].mData = scratch->mBuffers[s].mData;
            }
            data->mBuffers[c].mDataByteSize = frames * sizeof(float);
        }
        // A missing input is flagged as silence, just like a silent one.
        const AudioBufferList *input = context->pullInput(AVAudioNodeBus(bus), frames);
        if (flags && (!input || context->inputIsSilence(AVAudioNodeBus(bus)))) {
            *flags |= kAudioUnitRenderAction_OutputIsSilence;
        }
        // Always a copy: the unit may process in place, and other readers share the input.
        AVAudioCopyChannels(input, *data, frames);
        return noErr;
    };
}

OSStatus AVAudioUnit::render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept
{
    if (!renderBlock_) {
        AVAudioSilence(output, context.frames);
        return noErr;
    }
    if (context.resumesAfterSkippedCycles()) {
        unit_->resumeAfterSkippedCycles();
    }
    // The unit gets a copy of the list, so it may point the entries at its own memory while output
    // keeps the node's buffers.
    AudioBufferList list = output;
    AudioUnitRenderActionFlags flags = 0;
    context_ = &context;
    // Saved and restored because pulling input can render another unit on this thread before this
    // one has finished.
    const AVAudioUnit *outer = renderingUnit;
    renderingUnit = this;
    const OSStatus status = renderBlock_(&flags, context.timestamp, context.frames, 0, &list, pullInput_);
    renderingUnit = outer;
    context_ = nullptr;
    if (status != noErr) {
        return status;
    }
    context.outputIsSilence = (flags & kAudioUnitRenderAction_OutputIsSilence) != 0;
    // Copies only channels the unit left in memory of its own; those rendered in place are already
    // in output.
    for (std::uint32_t c = 0; c < output.mNumberBuffers && c < list.mNumberBuffers; ++c) {
        if (list.mBuffers[c].mData && list.mBuffers[c].mData != output.mBuffers[c].mData) {
            std::memcpy(output.mBuffers[c].mData, list.mBuffers[c].mData, std::size_t(context.frames) * sizeof(float));
        }
    }
    return noErr;
}


AudioComponentDescription AVAudioUnit::audioComponentDescription() const
{
    const auto unit = audioUnit();
    return unit ? unit->componentDescription() : AudioComponentDescription{};
}

void AVAudioUnitMIDIInstrument::send(std::uint8_t status, std::uint8_t channel, std::uint8_t data1,
                                     std::uint8_t data2, int length)
{
    const auto unit = audioUnit();
    if (!unit || !unit->scheduleMIDIEventBlock()) {
        return;
    }
    // The channel fills the status byte's low four bits: 0x90 on channel 2 becomes 0x92. Data
    // bytes keep seven bits, so 200 is sent as 72.
    const std::uint8_t bytes[3] = {std::uint8_t(status | (channel & 0x0F)), std::uint8_t(data1 & 0x7F),
                                   std::uint8_t(data2 & 0x7F)};
    unit->scheduleMIDIEventBlock()(AUEventSampleTimeImmediate, 0, length, bytes);
}

void AVAudioUnitMIDIInstrument::startNote(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel)
{
    send(0x90, channel, note, velocity, 3);
}

void AVAudioUnitMIDIInstrument::stopNote(std::uint8_t note, std::uint8_t channel)
{
    send(0x80, channel, note, 0, 3);
}

void AVAudioUnitMIDIInstrument::sendController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel)
{
    send(0xB0, channel, controller, value, 3);
}

void AVAudioUnitMIDIInstrument::sendPressureForKey(std::uint8_t key, std::uint8_t value, std::uint8_t channel)
{
    send(0xA0, channel, key, value, 3);
}

void AVAudioUnitMIDIInstrument::sendPressure(std::uint8_t pressure, std::uint8_t channel)
{
    // This message has one data byte, so the length is 2 and the trailing 0 is not counted.
    send(0xD0, channel, pressure, 0, 2);
}

void AVAudioUnitMIDIInstrument::sendPitchBend(std::uint16_t pitchbend, std::uint8_t channel)
{
    // Low seven bits go first. The rest value 8192 splits into 0 and 64; bits above the fourteenth
    // are dropped.
    send(0xE0, channel, std::uint8_t(pitchbend & 0x7F), std::uint8_t((pitchbend >> 7) & 0x7F), 3);
}
