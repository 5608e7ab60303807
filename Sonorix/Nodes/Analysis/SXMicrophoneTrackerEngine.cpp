/*
 * Carries captured microphone samples to the main queue and runs a pitch tracker over them there.
 * The capture callback copies the samples and queues them; track then calls prepare, which builds
 * the tracker for the first usable buffer and again when the rate changes. The estimates are
 * published through atomics, so other threads can read them.
 */
#include "Sonorix/Nodes/Analysis/SXMicrophoneTrackerEngine.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/PitchTracking.hpp"

#include <cmath>

std::shared_ptr<SXMicrophoneTrackerEngine> SXMicrophoneTrackerEngine::make(std::uint32_t hopSize,
                                                                           std::uint32_t peakCount)
{
    auto engine = std::make_shared<SXMicrophoneTrackerEngine>(Key{}, hopSize, peakCount);
    // The capture is given the engine as a shared pointer, which does not exist until construction
    // is over, hence this second step. start and stop rely on it.
    engine->microphone_ = std::make_shared<MicrophoneCapture>(engine);
    return engine;
}

SXMicrophoneTrackerEngine::SXMicrophoneTrackerEngine(Key, std::uint32_t hopSize, std::uint32_t peakCount)
    : hopSize_(hopSize), peakCount_(peakCount)
{
    sp_create(&sp_);
    sp_->channel_count = 1;
}

SXMicrophoneTrackerEngine::~SXMicrophoneTrackerEngine()
{
    // The tracker goes before the context it was initialised with.
    if (ptrack_ != nullptr) {
        sp_ptrack_destroy(&ptrack_);
    }
    sp_destroy(&sp_);
}

bool SXMicrophoneTrackerEngine::prepare(double sampleRate)
{
    // The tracker runs at the microphone's own rate, so its pitch reads true at any rate.
    const auto rate = std::int32_t(std::lround(sampleRate));
    // A refused tracker is kept as well, so at an unchanged rate the refusal is returned without
    // trying again for every buffer.
    if (ptrack_ != nullptr && sp_->sample_rate == rate) {
        return ready_;
    }
    if (ptrack_ != nullptr) {
        sp_ptrack_destroy(&ptrack_);
    }
    sp_->sample_rate = rate;
    sp_ptrack_create(&ptrack_);
    // The bounds are tested first so that the casts to int cannot wrap: 4,294,967,295 would turn
    // into -1.
    ready_ = hopSize_ <= 8192 && peakCount_ <= 0x7FFFFFFF &&
             sp_ptrack_init(sp_, ptrack_, int(hopSize_), int(peakCount_)) == SP_OK;
    return ready_;
}

void SXMicrophoneTrackerEngine::microphoneHasBufferList(MicrophoneCapture &microphone,
                                                        const AudioBufferList *bufferList,
                                                        std::uint32_t bufferSize, std::uint32_t)
{
    std::vector<float> samples;
    if (bufferList != nullptr && bufferList->mNumberBuffers > 0 && bufferList->mBuffers[0].mData != nullptr) {
        const auto *first = static_cast<const float *>(bufferList->mBuffers[0].mData);
        const std::uint32_t held = bufferList->mBuffers[0].mDataByteSize / sizeof(float);
        // Takes no more than the buffer holds: 1,024 announced frames with 2,048 bytes yield 512
        // samples.
        samples.assign(first, first + std::min(bufferSize, held));
    }
    const double rate = microphone.sampleRate();
    // The weak pointer keeps queued work from prolonging the engine's life; if the engine is gone,
    // the samples are dropped.
    DispatchQueue::main().async([weak = weak_from_this(), samples = std::move(samples), rate] {
        if (const auto engine = weak.lock()) {
            engine->track(samples, rate);
        }
    });
}

void SXMicrophoneTrackerEngine::track(const std::vector<float> &samples, double sampleRate)
{
    // These zeros are what gets published when the buffer is empty or the tracker refuses its
    // settings.
    float frequency = 0;
    float amplitude = 0;
    if (!samples.empty() && prepare(sampleRate)) {
        for (float sample : samples) {
            sp_ptrack_compute(sp_, ptrack_, &sample, &frequency, &amplitude);
        }
    }
    setFrequency(frequency);
    setAmplitude(amplitude);
}
