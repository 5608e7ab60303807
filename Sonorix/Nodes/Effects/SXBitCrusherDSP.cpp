/*
 * Owns two crushers, created in `init` and released in `deinit`. Parameters go to both alike, and
 * each frame is then crushed channel by channel.
 */
#include "Sonorix/Nodes/Effects/SXBitCrusherDSP.hpp"

#include "Sonorix/DSP/Distortion.hpp"

#include <new>

namespace {

// Returns an initialised crusher that the caller owns, or throws; null is never returned.
sp_bitcrush *makeCrusher(sp_data *sp)
{
    sp_bitcrush *crusher = nullptr;
    if (sp_bitcrush_create(&crusher) != SP_OK || crusher == nullptr) {
        throw std::bad_alloc();
    }
    if (sp_bitcrush_init(sp, crusher) != SP_OK) {
        // No one else holds the pointer yet, so it must be freed before the throw.
        sp_bitcrush_destroy(&crusher);
        throw std::bad_alloc();
    }
    crusher->bit_depth = SXBitCrusherParameters[0].defaultValue;
    crusher->sample_rate = SXBitCrusherParameters[1].defaultValue;
    return crusher;
}

} // namespace

SXBitCrusherDSP::~SXBitCrusherDSP()
{
    SXBitCrusherDSP::deinit();
}

void SXBitCrusherDSP::init(int32_t channelCount, double rate)
{
    SXEffectDSP::init(channelCount, rate);
    deinit();
    left_ = makeCrusher(sp);
    right_ = makeCrusher(sp);
}

void SXBitCrusherDSP::deinit()
{
    if (left_ != nullptr) {
        sp_bitcrush_destroy(&left_);
    }
    if (right_ != nullptr) {
        sp_bitcrush_destroy(&right_);
    }
}

void SXBitCrusherDSP::clearHolds() noexcept
{
    for (sp_bitcrush *crusher : {left_, right_}) {
        if (crusher != nullptr && crusher->fold != nullptr) {
            // Restarting only the fold leaves bit depth and sample rate as they were.
            sp_fold_init(sp, crusher->fold);
        }
    }
}

void SXBitCrusherDSP::applyParameters() noexcept
{
    // `init` makes the crushers as a pair, so testing the left one covers both.
    if (left_ == nullptr) {
        return;
    }
    left_->bit_depth = right_->bit_depth = parameters[bitDepth];
    left_->sample_rate = right_->sample_rate = parameters[sampleRate];
}

void SXBitCrusherDSP::processFrame(uint32_t frame) noexcept
{
    for (uint32_t c = 0; c < cycleChannels; ++c) {
        // Without crushers the input passes through unchanged.
        if (left_ == nullptr) {
            *output(c, frame) = *input(c, frame);
            continue;
        }
        // In stereo each crusher serves one channel, so its hold advances once per frame.
        sp_bitcrush_compute(sp, c == 0 ? left_ : right_, input(c, frame), output(c, frame));
    }
}

std::unique_ptr<SXBitCrusherDSP> createBitCrusherDSP(int32_t channelCount, double sampleRate)
{
    return createEffectDSP<SXBitCrusherDSP>(channelCount, sampleRate);
}
