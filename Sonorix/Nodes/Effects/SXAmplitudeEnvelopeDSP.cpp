/*
 * Runs one envelope for all channels: `init` allocates it, `reset` prepares it, and `process`
 * advances it once per frame and multiplies every channel by the result. `start` and `stop` only
 * move the atomic gate, besides calling the base, and `process` picks the change up at its next
 * frame.
 */
#include "Sonorix/Nodes/Effects/SXAmplitudeEnvelopeDSP.hpp"

#include <new>

SXAmplitudeEnvelopeDSP::~SXAmplitudeEnvelopeDSP()
{
    SXAmplitudeEnvelopeDSP::deinit();
}

void SXAmplitudeEnvelopeDSP::init(int32_t channelCount, double rate)
{
    SXEffectDSP::init(channelCount, rate);
    // Frees the envelope of an earlier `init`, which would leak when the pointer is overwritten.
    deinit();
    if (sp_adsr_create(&envelope_) != SP_OK || envelope_ == nullptr) {
        throw std::bad_alloc();
    }
}

void SXAmplitudeEnvelopeDSP::reset()
{
    if (envelope_ == nullptr) {
        return;
    }
    sp_adsr_init(sp, envelope_);
    // Table defaults hold only until `process` copies the current parameters over them.
    envelope_->attack = float(SXAmplitudeEnvelopeParameters[0].defaultValue);
    envelope_->decay = float(SXAmplitudeEnvelopeParameters[1].defaultValue);
    envelope_->sustain = float(SXAmplitudeEnvelopeParameters[2].defaultValue);
    envelope_->release = float(SXAmplitudeEnvelopeParameters[3].defaultValue);
}

void SXAmplitudeEnvelopeDSP::deinit()
{
    if (envelope_ != nullptr) {
        sp_adsr_destroy(&envelope_);
        // Clearing the pointer lets `deinit` run again, as it does from the destructor, without a
        // double free.
        envelope_ = nullptr;
    }
}

void SXAmplitudeEnvelopeDSP::start()
{
    // Relaxed order is enough because the gate publishes no other data.
    gate_.store(1.0f, std::memory_order_relaxed);
    SXEffectDSP::start();
}

void SXAmplitudeEnvelopeDSP::stop()
{
    gate_.store(0.0f, std::memory_order_relaxed);
    SXEffectDSP::stop();
}

void SXAmplitudeEnvelopeDSP::applyParameters() noexcept
{
    envelope_->attack = parameters[attackDuration];
    envelope_->decay = parameters[decayDuration];
    envelope_->sustain = parameters[sustainLevel];
    envelope_->release = parameters[releaseDuration];
}

void SXAmplitudeEnvelopeDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    const DenormalGuard denormals;
    cycleChannels = channelsInCycle();
    for (uint32_t i = 0; i < frameCount; ++i) {
        const uint32_t frame = bufferOffset + i;
        // Ramps advance first, so the envelope uses this frame's values.
        parameters.step(frame, now);
        if (envelope_ != nullptr) {
            applyParameters();
            float gate = gate_.load(std::memory_order_relaxed);
            // Computed outside the channel loop: once per channel would run a stereo envelope at
            // double speed.
            sp_adsr_compute(sp, envelope_, &gate, &value_);
        } else {
            // Without an envelope the output is silence, not the dry input.
            value_ = 0.0f;
        }
        for (uint32_t c = 0; c < cycleChannels; ++c) {
            *output(c, frame) = *input(c, frame) * value_;
        }
    }
}

std::unique_ptr<SXDSPBase> createAmplitudeEnvelopeDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXAmplitudeEnvelopeDSP>(channelCount, sampleRate);
}
