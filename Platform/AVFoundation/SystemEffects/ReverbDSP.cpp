/*
 * Sends stereo audio through a pre-delay and the sp_revsc reverberator, then mixes the result with
 * the dry signal in place. prepare creates the reverberator once, initialises it for the sample
 * rate and sizes both pre-delay rings; until then process changes nothing. process looks up the
 * preset at each call and sets feedback, cutoff and delay from it, without clearing what the lines
 * hold.
 */
#include "Platform/AVFoundation/SystemEffects/ReverbDSP.hpp"

#include <algorithm>
#include <cmath>
#include <new>

ReverbDSP::Room ReverbDSP::room(AVAudioUnitReverbPreset preset) noexcept
{
    switch (preset) {
    case AVAudioUnitReverbPreset::smallRoom:
        return {0.55f, 9000.0f, 0.002f};
    case AVAudioUnitReverbPreset::mediumRoom:
        return {0.68f, 8000.0f, 0.005f};
    case AVAudioUnitReverbPreset::largeRoom:
        return {0.78f, 7000.0f, 0.010f};
    case AVAudioUnitReverbPreset::mediumHall:
        return {0.85f, 6000.0f, 0.018f};
    case AVAudioUnitReverbPreset::largeHall:
        return {0.91f, 5000.0f, 0.030f};
    case AVAudioUnitReverbPreset::plate:
        return {0.82f, 12000.0f, 0.0f};
    }
    // Reached when the stored number matches no enumerator; it is then treated as a medium room.
    return {0.68f, 8000.0f, 0.005f};
}

ReverbDSP::~ReverbDSP()
{
    if (reverb_) {
        sp_revsc_destroy(&reverb_);
    }
}

void ReverbDSP::prepare(double sampleRate, std::uint32_t, std::uint32_t)
{
    sampleRate_ = sampleRate > 0.0 ? sampleRate : 44100.0;
    sp_.sample_rate = std::int32_t(std::lround(sampleRate_));
    // A repeated prepare keeps the existing object and initialises it again.
    if (!reverb_ && sp_revsc_create(&reverb_) != SP_OK) {
        throw std::bad_alloc();
    }
    if (sp_revsc_init(&sp_, reverb_) != SP_OK) {
        throw std::bad_alloc();
    }
    // The extra sample keeps the longest delay apart from the slot being written: at 48000 Hz,
    // 2400 samples of delay need 2401 slots.
    const auto length = std::size_t(std::ceil(kLongestPreDelay * sampleRate_)) + 1;
    for (auto &line : preDelay_) {
        line.assign(length, 0.0f);
    }
    write_ = 0;
}

void ReverbDSP::reset() noexcept
{
    // reset may be called before prepare, when there is no reverberator yet.
    if (reverb_) {
        sp_revsc_clear(reverb_);
    }
    for (auto &line : preDelay_) {
        std::fill(line.begin(), line.end(), 0.0f);
    }
    write_ = 0;
}

void ReverbDSP::process(float *const *channels, std::uint32_t channelCount, std::uint32_t frames) noexcept
{
    if (!reverb_ || channelCount == 0 || preDelay_[0].empty()) {
        return;
    }
    const Room r = room(preset());
    reverb_->feedback = r.feedback;
    reverb_->cutoff = r.cutoff;
    const std::size_t length = preDelay_[0].size();
    const std::size_t delay = std::min(length - 1, std::size_t(std::lround(r.preDelay * sampleRate_)));
    const float mix = values_.used(0) / 100.0f;
    float *left = channels[0];
    float *right = channelCount > 1 ? channels[1] : channels[0];
    for (std::uint32_t i = 0; i < frames; ++i) {
        // The input is stored before the read, so the plate's pre-delay of 0 picks up the current
        // sample.
        preDelay_[0][write_] = left[i];
        preDelay_[1][write_] = right[i];
        const std::size_t read = (write_ + length - delay) % length;
        write_ = write_ + 1 == length ? 0 : write_ + 1;
        float inLeft = preDelay_[0][read], inRight = preDelay_[1][read];
        float wetLeft = 0.0f, wetRight = 0.0f;
        sp_revsc_compute(&sp_, reverb_, &inLeft, &inRight, &wetLeft, &wetRight);
        // The dry signal bypasses the pre-delay. Both sides are read before left is written,
        // because they share a buffer in mono.
        const float dryLeft = left[i], dryRight = right[i];
        left[i] = (1.0f - mix) * dryLeft + mix * wetLeft;
        if (channelCount > 1) {
            right[i] = (1.0f - mix) * dryRight + mix * wetRight;
        }
    }
}
