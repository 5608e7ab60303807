/*
 * Runs the phase-locked vocoder as a kernel with two sides. On the control side setUpTable()
 * adopts the samples and start() builds a vocoder over them, then publishes it through the
 * handover; on the render side process() uses the current one for the length of a cycle. The table
 * must be set up before start(), and one set up later is heard only after the next start().
 * Parameter changes travel separately, as ramps the render loop advances.
 */
#include "Sonorix/Nodes/Playback/PhaseLockedVocoder/SXPhaseLockedVocoderDSP.hpp"

#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Sonorix/DSP/SpectralPlayback.hpp"

#include <algorithm>
#include <cmath>

/// One vocoder over the table it reads, which it keeps alive.
struct SXPhaseLockedVocoderDSP::Vocoder {
    std::shared_ptr<sp_ftbl> table;
    sp_mincer *mincer = nullptr;

    ~Vocoder()
    {
        // The body runs before the members are destroyed, so the mincer goes while the table it
        // was given as a raw pointer still exists.
        if (mincer != nullptr) {
            sp_mincer_destroy(&mincer);
        }
    }
};

void SXPhaseLockedVocoderDSP::TableRelease::operator()(sp_ftbl *table) const noexcept
{
    sp_ftbl_destroy(&table);
}

SXPhaseLockedVocoderDSP::SXPhaseLockedVocoderDSP()
{
    for (auto &ramp : ramps_) {
        ramp.setDuration(0);
    }
}

SXPhaseLockedVocoderDSP::~SXPhaseLockedVocoderDSP() = default;

void SXPhaseLockedVocoderDSP::init(int32_t channelCount, double rate)
{
    SXModuleDSPBase::init(channelCount, rate);
}

void SXPhaseLockedVocoderDSP::setUpTable(float *table, uint32_t size)
{
    sp_ftbl *adopted = nullptr;
    // On failure the earlier table and its size stay in place.
    if (sp_ftbl_adopt(sp, &adopted, table, size) != SP_OK) {
        return;
    }
    tableSize_ = size;
    table_ = std::shared_ptr<sp_ftbl>(adopted, TableRelease{});
}

void SXPhaseLockedVocoderDSP::start()
{
    SXModuleDSPBase::start();
    if (!table_) {
        return;
    }
    auto vocoder = std::make_unique<Vocoder>();
    vocoder->table = table_;
    // Both early returns here leave the vocoder published before in place; the unfinished one
    // frees itself.
    if (sp_mincer_create(&vocoder->mincer) != SP_OK || vocoder->mincer == nullptr) {
        return;
    }
    if (sp_mincer_init(sp, vocoder->mincer, table_.get(), 2048) != SP_OK) {
        return;
    }
    vocoder->mincer->time = 0.0f;
    vocoder->mincer->amp = 1.0f;
    vocoder->mincer->pitch = 1.0f;
    vocoder_.publish(std::move(vocoder));
}

void SXPhaseLockedVocoderDSP::deinit()
{
    vocoder_.publish(nullptr);
    // Gives up only the kernel's share; a vocoder that still exists holds its own.
    table_.reset();
}

void SXPhaseLockedVocoderDSP::setParameter(uint64_t address, float value, bool immediate)
{
    if (address < ramps_.size()) {
        ramps_[address].set(std::clamp(value, minimum[address], maximum[address]), immediate);
    } else if (address == rampDuration) {
        const int64_t frames = rampSamples(sampleRate, value);
        for (auto &ramp : ramps_) {
            ramp.setDuration(frames);
        }
    }
}

float SXPhaseLockedVocoderDSP::getParameter(uint64_t address)
{
    if (address < ramps_.size()) {
        return ramps_[address].rampTarget();
    }
    if (address == rampDuration) {
        // The three ramps share one duration, so the first speaks for them: 960 frames at 48000 Hz
        // read 0.02 s.
        return sampleRate >= 1.0 ? float(double(ramps_[position].duration()) / sampleRate) : 0.0f;
    }
    return 0.0f;
}

void SXPhaseLockedVocoderDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    if (outBufferListPtr == nullptr || outBufferListPtr->mNumberBuffers == 0) {
        return;
    }
    const DenormalGuard denormals;
    vocoder_.beginCycle();
    Vocoder *vocoder = vocoder_.current();
    const bool started = isStarted.load(std::memory_order_relaxed);
    auto *left = static_cast<float *>(outBufferListPtr->mBuffers[0].mData);
    // A mono output has no second buffer to copy into.
    auto *right = outBufferListPtr->mNumberBuffers > 1 ? static_cast<float *>(outBufferListPtr->mBuffers[1].mData)
                                                       : nullptr;
    for (uint32_t frame = bufferOffset; frame < bufferOffset + frameCount; ++frame) {
        // Ramps move on at every eighth frame of the buffer and hold in between: from offset 5,
        // frames 5 to 7 keep the last values and the first step falls on frame 8.
        if ((frame & 7) == 0) {
            for (auto &ramp : ramps_) {
                ramp.advanceTo(now + frame);
            }
        }
        float sample = 0.0f;
        if (vocoder != nullptr) {
            vocoder->mincer->time = ramps_[position].value();
            vocoder->mincer->amp = ramps_[amplitude].value();
            vocoder->mincer->pitch = ramps_[pitchRatio].value();
            // While stopped the mincer is not run and the sample stays 0, so the buffers are still
            // filled, with silence.
            if (started) {
                sp_mincer_compute(sp, vocoder->mincer, nullptr, &sample);
            }
        }
        left[frame] = sample;
        if (right != nullptr) {
            right[frame] = sample;
        }
    }
    vocoder_.endCycle();
}

std::unique_ptr<SXDSPBase> createPhaseLockedVocoderDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXPhaseLockedVocoderDSP>(channelCount, sampleRate);
}
