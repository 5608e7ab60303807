/*
 * Wraps the base unit's render block so that the kernel's callback hand-over knows when a render
 * call is in progress.
 */
#include "Sonorix/Nodes/Analysis/SXAmplitudeTrackerAudioUnit.hpp"

AUInternalRenderBlock SXAmplitudeTrackerAudioUnit::internalRenderBlock()
{
    AUInternalRenderBlock passThrough = SXInlineKernelAudioUnit::internalRenderBlock();
    return [this, passThrough](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *timestamp,
                               AUAudioFrameCount frameCount, std::int64_t bus, AudioBufferList *outputData,
                               const AURenderEvent *events, const AURenderPullInputBlock &pull) -> OSStatus {
        kernel_.beginCycle();
        const OSStatus status = passThrough(flags, timestamp, frameCount, bus, outputData, events, pull);
        // The status is held back until the cycle is closed, so a failing render call ends its
        // cycle too.
        kernel_.endCycle();
        return status;
    };
}
