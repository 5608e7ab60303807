/*
 * Chains three modules for each sample: phasor_ makes a ramp, distorter_ bends it, and reader_
 * uses the result as its position in the table. The three are created and destroyed together, and
 * applyParameters and computeSample use them without null checks, so init must have succeeded.
 */
#include "Sonorix/Nodes/Generators/Oscillators/SXPhaseDistortionOscillatorDSP.hpp"

#include "Sonorix/DSP/Oscillators.hpp"

#include <new>

SXPhaseDistortionOscillatorDSP::~SXPhaseDistortionOscillatorDSP()
{
    SXPhaseDistortionOscillatorDSP::deinit();
}

void SXPhaseDistortionOscillatorDSP::init(int32_t channelCount, double rate)
{
    deinit();
    SXTableGeneratorDSP::init(channelCount, rate);
    // The || stops at the first failed create, leaving later pointers null; deinit checks each
    // one, so it frees just those that were made.
    if (sp_pdhalf_create(&distorter_) != SP_OK || sp_tabread_create(&reader_) != SP_OK ||
        sp_phasor_create(&phasor_) != SP_OK || distorter_ == nullptr || reader_ == nullptr ||
        phasor_ == nullptr) {
        deinit();
        throw std::bad_alloc();
    }
    // Without a table the reader stays unbound and reads 0.
    sp_tabread_init(sp, reader_, waveform.get(), 1);
    sp_pdhalf_init(sp, distorter_);
    sp_phasor_init(sp, phasor_, 0.0f);
    phasor_->freq = 440.0f;
    distorter_->amount = 0.0f;
}

void SXPhaseDistortionOscillatorDSP::deinit()
{
    if (distorter_ != nullptr) {
        sp_pdhalf_destroy(&distorter_);
        distorter_ = nullptr;
    }
    if (reader_ != nullptr) {
        sp_tabread_destroy(&reader_);
        reader_ = nullptr;
    }
    if (phasor_ != nullptr) {
        sp_phasor_destroy(&phasor_);
        phasor_ = nullptr;
    }
}

void SXPhaseDistortionOscillatorDSP::bindTable(sp_ftbl *table) noexcept
{
    if (reader_ != nullptr) {
        // The && binds tighter than ?:, so a null or empty table unbinds the reader.
        reader_->ftbl = table != nullptr && table->size > 0 ? table : nullptr;
    }
}

void SXPhaseDistortionOscillatorDSP::applyParameters() noexcept
{
    phasor_->freq = detuned(parameters[frequency], parameters[detuningMultiplier], parameters[detuningOffset]);
    distorter_->amount = parameters[phaseDistortion];
}

float SXPhaseDistortionOscillatorDSP::computeSample() noexcept
{
    float phase = 0.0f;
    float bent = 0.0f;
    float out = 0.0f;
    sp_phasor_compute(sp, phasor_, nullptr, &phase);
    sp_pdhalf_compute(sp, distorter_, &phase, &bent);
    // The index is a fraction of the table: 0.25 reads a quarter of the way in.
    reader_->index = bent;
    sp_tabread_compute(sp, reader_, nullptr, &out);
    // Level is applied here to the finished sample, as applyParameters passes no amplitude to the
    // modules.
    return out * parameters[amplitude];
}

std::unique_ptr<SXDSPBase> createPhaseDistortionOscillatorDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXPhaseDistortionOscillatorDSP>(channelCount, sampleRate);
}
