/*
 * Empties both delay lines when a clear is pending, then hands over to the shared dual-module
 * processing.
 */
#include "Sonorix/Nodes/Effects/SXVariableDelayDSP.hpp"

void SXVariableDelayDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    // The exchange takes the request down as it reads it, so several clears before one render
    // empty the lines once.
    if (clearRequested_.exchange(false, std::memory_order_acq_rel) && left_ != nullptr) {
        sp_vdelay_reset(sp, left_);
        sp_vdelay_reset(sp, right_);
    }
    SXDualModuleDSP::process(frameCount, bufferOffset);
}

std::unique_ptr<SXDSPBase> createVariableDelayDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXVariableDelayDSP>(channelCount, sampleRate);
}
