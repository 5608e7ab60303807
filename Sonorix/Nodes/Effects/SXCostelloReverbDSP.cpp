/*
 * Runs one stereo reverb network and stops computing once its tail has died away. init makes the
 * network and measures its longest line; process counts quiet frames while the input is silent and
 * switches between running and resting. When running, the base steps the ramps, calls
 * applyParameters and then processFrame. Without a network the input is passed through.
 */
#include "Sonorix/Nodes/Effects/SXCostelloReverbDSP.hpp"

#include "Sonorix/DSP/CostelloReverb.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
constexpr float kQuiet = 1e-8f; // -160 dBFS
} // namespace

SXCostelloReverbDSP::~SXCostelloReverbDSP()
{
    // Qualified because a destructor does not dispatch to an override in a derived class.
    SXCostelloReverbDSP::deinit();
}

void SXCostelloReverbDSP::init(int32_t channelCount, double rate)
{
    SXEffectDSP::init(channelCount, rate);
    // A repeated init must free the earlier network before its pointer is overwritten.
    deinit();
    if (sp_revsc_create(&reverb_) != SP_OK || reverb_ == nullptr) {
        throw std::bad_alloc();
    }
    if (sp_revsc_init(sp, reverb_) != SP_OK) {
        sp_revsc_destroy(&reverb_);
        throw std::bad_alloc();
    }
    reverb_->feedback = SXCostelloReverbParameters[0].defaultValue;
    reverb_->cutoff = SXCostelloReverbParameters[1].defaultValue;
    int64_t longest = 0;
    for (const auto &line : reverb_->lines) {
        longest = std::max<int64_t>(longest, line.size);
    }
    // Lines of 3000 and 5000 give 10000 frames.
    tailFrames_ = 2 * longest;
    quietFrames_ = 0;
    resting_ = false;
}

void SXCostelloReverbDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    // Worked out here because cycleChannels is refreshed only when the base's process runs, which
    // resting skips.
    const uint32_t channelsNow = channelsInCycle();
    if (!inputIsSilence || reverb_ == nullptr) {
        quietFrames_ = 0;
        resting_ = false;
        outputIsSilence = false;
        SXEffectDSP::process(frameCount, bufferOffset);
        return;
    }
    if (resting_) {
        for (uint32_t c = 0; c < channelsNow; ++c) {
            std::fill_n(output(c, bufferOffset), frameCount, 0.0f);
        }
        // A cycle can arrive in several calls at rising offsets. Offset 0 sets the flag afresh;
        // later ones keep it, so if the reverb began resting partway through, the cycle is still
        // not marked silent.
        outputIsSilence = bufferOffset == 0 || outputIsSilence;
        return;
    }
    outputIsSilence = false;
    SXEffectDSP::process(frameCount, bufferOffset);
    float loudest = 0.0f;
    for (uint32_t c = 0; c < channelsNow; ++c) {
        for (uint32_t i = 0; i < frameCount; ++i) {
            loudest = std::max(loudest, std::abs(*output(c, bufferOffset + i)));
        }
    }
    // One sample at or above the threshold, on whichever channel, restarts the count. With
    // tailFrames_ at 10000 and calls of 512 frames, 20 quiet calls in a row are needed: 19 reach
    // only 9728.
    quietFrames_ = loudest < kQuiet ? quietFrames_ + frameCount : 0;
    if (quietFrames_ >= tailFrames_) {
        sp_revsc_clear(reverb_);
        resting_ = true;
    }
}

void SXCostelloReverbDSP::deinit()
{
    if (reverb_ != nullptr) {
        sp_revsc_destroy(&reverb_);
    }
}

void SXCostelloReverbDSP::applyParameters() noexcept
{
    // The base applies parameters even when no network exists.
    if (reverb_ != nullptr) {
        reverb_->feedback = parameters[feedback];
        reverb_->cutoff = parameters[cutoffFrequency];
    }
}

void SXCostelloReverbDSP::processFrame(uint32_t frame) noexcept
{
    if (cycleChannels == 0) {
        return;
    }
    if (reverb_ == nullptr) {
        for (uint32_t c = 0; c < cycleChannels; ++c) {
            *output(c, frame) = *input(c, frame);
        }
        return;
    }
    if (cycleChannels == 1) {
        float in = *input(0, frame);
        float inRight = in;
        // Takes the right output, for which a one-channel cycle has no buffer.
        float dropped = 0.0f;
        sp_revsc_compute(sp, reverb_, &in, &inRight, output(0, frame), &dropped);
        return;
    }
    sp_revsc_compute(sp, reverb_, input(0, frame), input(1, frame), output(0, frame), output(1, frame));
}

std::unique_ptr<SXCostelloReverbDSP> createCostelloReverbDSP(int32_t channelCount, double sampleRate)
{
    return createEffectDSP<SXCostelloReverbDSP>(channelCount, sampleRate);
}
