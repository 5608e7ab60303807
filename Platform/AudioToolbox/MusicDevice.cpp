#include "Platform/AudioToolbox/MusicDevice.hpp"

#include "Platform/AudioToolbox/AURenderContext.hpp"
#include "Platform/AudioToolbox/AURenderEvent.hpp"

OSStatus MusicDeviceMIDIEvent(AUAudioUnit *unit, uint32_t status, uint32_t data1, uint32_t data2,
                              uint32_t offsetSampleFrame) noexcept
{
    if (unit == nullptr || !unit->scheduleMIDIEventBlock()) {
        return kAudio_ParamError;
    }
    const uint8_t bytes[3] = {uint8_t(status), uint8_t(data1 & 0x7F), uint8_t(data2 & 0x7F)};
    // From another unit's render in an engine cycle: the target's next cycle after this one,
    // whichever of the two renders first.
    const AUAudioUnit *sender = AURenderContext::unit();
    if (sender != nullptr && sender != unit && AURenderContext::cycle() != 0) {
        unit->scheduleMIDIEventAfterCycle(AURenderContext::cycle(), AUEventSampleTime(offsetSampleFrame), 3, bytes);
        return noErr;
    }
    unit->scheduleMIDIEventBlock()(AUEventSampleTimeImmediate + AUEventSampleTime(offsetSampleFrame), 0, 3,
                                   bytes);
    return noErr;
}
