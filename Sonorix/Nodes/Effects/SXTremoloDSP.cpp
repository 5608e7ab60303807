#include "Sonorix/Nodes/Effects/SXTremoloDSP.hpp"

#include "Sonorix/DSP/FunctionTable.hpp"
#include "Sonorix/DSP/Oscillators.hpp"

#include <algorithm>
#include <new>

SXTremoloDSP::~SXTremoloDSP()
{
    SXTremoloDSP::deinit();
    if (table_ != nullptr) {
        sp_ftbl_destroy(&table_);
    }
}

void SXTremoloDSP::init(int32_t channelCount, double rate)
{
    SXEffectDSP::init(channelCount, rate);
    deinit();
    if (sp_osc_create(&osc_) != SP_OK || osc_ == nullptr) {
        throw std::bad_alloc();
    }
    sp_osc_init(sp, osc_, table_, 0.0f);
    osc_->freq = 10.0f;
    osc_->amp = 1.0f;
}

void SXTremoloDSP::deinit()
{
    if (osc_ != nullptr) {
        sp_osc_destroy(&osc_);
        osc_ = nullptr;
    }
}

void SXTremoloDSP::setupWaveform(uint32_t size)
{
    sp_ftbl *table = nullptr;
    if (sp == nullptr || sp_ftbl_create(sp, &table, size) != SP_OK || table == nullptr) {
        throw std::bad_alloc();
    }
    // An oscillator bound to the old table follows the new one.
    if (osc_ != nullptr && osc_->ftbl == table_) {
        osc_->ftbl = sp_ftbl_is_phase_readable(table) ? table : nullptr;
    }
    if (table_ != nullptr) {
        sp_ftbl_destroy(&table_);
    }
    table_ = table;
    tableSize_ = int32_t(size);
}

void SXTremoloDSP::setWaveformValue(uint32_t index, float value)
{
    if (table_ != nullptr && index < table_->size) {
        table_->table[index] = value;
    }
}

void SXTremoloDSP::applyParameters() noexcept
{
    if (osc_ != nullptr) {
        osc_->freq = parameters[frequency] * 0.5f;
        osc_->amp = parameters[depth];
    }
}

void SXTremoloDSP::processFrame(uint32_t frame) noexcept
{
    // One oscillator for all channels, stepped once per channel: with two channels the curve
    // runs at the set frequency, and the right channel hears the step after the left's.
    for (uint32_t c = 0; c < cycleChannels; ++c) {
        const float x = *input(c, frame);
        float m = 0.0f;
        if (osc_ != nullptr && osc_->amp == 0.0f) {
            // At depth 0 the gain is exactly 1: only the phase moves on, as it would.
            sp_osc_skip(sp, osc_);
            *output(c, frame) = x;
            continue;
        }
        if (osc_ != nullptr) {
            sp_osc_compute(sp, osc_, nullptr, &m);
        }
        *output(c, frame) = float((1.0 - double(m)) * double(x));
    }
}

void SXTremoloDSP::processFrames(uint32_t first, uint32_t count) noexcept
{
    if (osc_ == nullptr || osc_->amp != 0.0f) {
        for (uint32_t frame = first; frame < first + count; ++frame) {
            processFrame(frame);
        }
        return;
    }
    for (uint32_t c = 0; c < cycleChannels; ++c) {
        std::copy_n(input(c, first), count, output(c, first));
    }
    sp_osc_skip(sp, osc_, count * cycleChannels);
}

std::unique_ptr<SXTremoloDSP> createTremoloDSP(int32_t channelCount, double sampleRate)
{
    return createEffectDSP<SXTremoloDSP>(channelCount, sampleRate);
}
