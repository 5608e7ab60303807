/*
 * Runs the life of one sp_oscmorph module: init makes it, the waveform calls fill tables_, reset
 * points it at them, and applyParameters and computeSample then drive it. Replacing a table
 * unbinds the module, so a reset has to follow before it sounds again.
 */
#include "Sonorix/Nodes/Generators/Oscillators/SXMorphingOscillatorDSP.hpp"

#include "Sonorix/DSP/Oscillators.hpp"

#include <algorithm>
#include <new>

SXMorphingOscillatorDSP::~SXMorphingOscillatorDSP()
{
    SXMorphingOscillatorDSP::deinit();
}

void SXMorphingOscillatorDSP::init(int32_t channelCount, double rate)
{
    deinit();
    SXGeneratorDSP::init(channelCount, rate);
    if (sp_oscmorph_create(&morph_) != SP_OK || morph_ == nullptr) {
        throw std::bad_alloc();
    }
    // Null tables and a zero count mark the module as unbound.
    morph_->tables = nullptr;
    morph_->table_count = 0;
}

void SXMorphingOscillatorDSP::deinit()
{
    if (morph_ != nullptr) {
        sp_oscmorph_destroy(&morph_);
        morph_ = nullptr;
    }
}

void SXMorphingOscillatorDSP::reset()
{
    if (morph_ == nullptr) {
        return;
    }
    // slots_ is a member, so the pointer array passed to the module outlives this call.
    for (uint32_t i = 0; i < tableCount; ++i) {
        slots_[i] = tables_[i].get();
    }
    const bool complete = std::all_of(slots_.begin(), slots_.end(), [](sp_ftbl *t) { return t != nullptr; });
    // The || stops at the first failure, so sp_oscmorph_init runs only with four non-null tables.
    if (!complete || sp_oscmorph_init(sp, morph_, slots_.data(), int(tableCount), 0.0f) != SP_OK) {
        morph_->tables = nullptr;
        morph_->table_count = 0;
        return;
    }
    morph_->freq = 440.0f;
    morph_->amp = 0.5f;
    morph_->position = 0.0f;
}

void SXMorphingOscillatorDSP::setupIndividualWaveform(uint32_t waveform, uint32_t size)
{
    if (waveform >= tableCount) {
        return;
    }
    // Unbinds first, so the module holds no pointer to a table that setup is about to replace.
    if (morph_ != nullptr) {
        morph_->tables = nullptr;
        morph_->table_count = 0;
    }
    tables_[waveform].setup(sp, size);
}

void SXMorphingOscillatorDSP::setIndividualWaveformValue(uint32_t waveform, uint32_t index, float value)
{
    if (waveform < tableCount) {
        tables_[waveform].set(index, value);
    }
}

void SXMorphingOscillatorDSP::applyParameters() noexcept
{
    morph_->freq = detuned(parameters[frequency], parameters[detuningMultiplier], parameters[detuningOffset]);
    morph_->amp = parameters[amplitude];
    // Four tables leave three steps between them, so index 1.5 becomes 1.5 / 3 = 0.5.
    morph_->position = parameters[index] / float(tableCount - 1);
}

float SXMorphingOscillatorDSP::computeSample() noexcept
{
    float out = 0.0f;
    sp_oscmorph_compute(sp, morph_, nullptr, &out);
    return out;
}

std::unique_ptr<SXDSPBase> createMorphingOscillatorDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXMorphingOscillatorDSP>(channelCount, sampleRate);
}
