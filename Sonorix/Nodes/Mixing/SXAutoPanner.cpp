/*
 * Sweeps the first two channels between left and right with a table-reading oscillator and an
 * equal-power panner. Each frame takes the ramped parameters, computes one oscillator sample,
 * turns it into a pan position and runs the pair through the panner. The table outlives the
 * modules, which are rebuilt at each init.
 */
#include "Sonorix/Nodes/Mixing/SXAutoPanner.hpp"

#include "Platform/AudioToolbox/AudioUnitError.hpp"
#include "Sonorix/DSP/FunctionTable.hpp"
#include "Sonorix/DSP/Oscillators.hpp"
#include "Sonorix/DSP/Routing.hpp"

#include <cmath>
#include <new>

// The call is qualified because virtual dispatch no longer reaches this class once its destructor
// has finished.
SXAutoPannerDSP::~SXAutoPannerDSP()
{
    SXAutoPannerDSP::deinit();
}

void SXAutoPannerDSP::init(int32_t channelCount, double rate)
{
    deinit();
    SXEffectDSP::init(channelCount, rate);
    if (sp_osc_create(&osc_) != SP_OK || osc_ == nullptr || sp_panst_create(&panner_) != SP_OK ||
        panner_ == nullptr) {
        // Either module may have been created before the failure; deinit checks each pointer and
        // frees what exists.
        deinit();
        throw std::bad_alloc();
    }
    // A table made at another rate would sweep at the wrong speed.
    if (table_.get() != nullptr) {
        sp_ftbl_set_rate(sp, table_.get());
    }
    sp_osc_init(sp, osc_, sp_ftbl_is_phase_readable(table_.get()) ? table_.get() : nullptr, 0.0f);
    osc_->freq = 10.0f;
    osc_->amp = 1.0f;
    sp_panst_init(sp, panner_);
    panner_->type = 0;
    panner_->pan = 0.0f;
}

void SXAutoPannerDSP::deinit()
{
    if (osc_ != nullptr) {
        sp_osc_destroy(&osc_);
        osc_ = nullptr;
    }
    if (panner_ != nullptr) {
        sp_panst_destroy(&panner_);
        panner_ = nullptr;
    }
}

void SXAutoPannerDSP::setParameter(uint64_t address, float value, bool immediate)
{
    if (std::isfinite(value)) {
        SXEffectDSP::setParameter(address, value, immediate);
    }
}

void SXAutoPannerDSP::setupWaveform(uint32_t size)
{
    table_.setup(sp, size);
    tableSize_ = int32_t(size);
    // Setup has destroyed the previous table, so a live oscillator must be pointed at the new one
    // at once. Without an oscillator, the next init picks the table up.
    if (osc_ != nullptr) {
        osc_->ftbl = sp_ftbl_is_phase_readable(table_.get()) ? table_.get() : nullptr;
    }
}

void SXAutoPannerDSP::applyParameters() noexcept
{
    osc_->freq = parameters[frequency];
    osc_->amp = 1.0f;
}

void SXAutoPannerDSP::processFrame(uint32_t frame) noexcept
{
    uint32_t first = 0;
    if (cycleChannels >= 2) {
        float lfo = 0.0f;
        sp_osc_compute(sp, osc_, nullptr, &lfo);
        // Maps 0 … 1 to -depth … depth: an lfo of 0.75 at depth 0.5 gives (1.5 - 1) · 0.5 = 0.25.
        panner_->pan = float((2.0 * double(lfo) - 1.0) * double(parameters[depth]));
        sp_panst_compute(sp, panner_, input(0, frame), input(1, frame), output(0, frame), output(1, frame));
        first = 2;
    }
    for (uint32_t c = first; c < cycleChannels; ++c) {
        *output(c, frame) = *input(c, frame);
    }
}

std::unique_ptr<SXDSPBase> createAutoPannerDSP(int32_t channelCount, double sampleRate)
{
    return createEffectDSP<SXAutoPannerDSP>(channelCount, sampleRate);
}

void SXAutoPannerAudioUnit::allocateRenderResources()
{
    // Checked before the base allocates, so a refused mono stream leaves nothing to undo.
    if ((*outputBusses())[0]->format().channelCount() < 2) {
        throwOSStatusError(kAudioUnitErr_FormatNotSupported, "SXAutoPanner needs a stream of at least two channels");
    }
    SXKernelAudioUnit::allocateRenderResources();
}
