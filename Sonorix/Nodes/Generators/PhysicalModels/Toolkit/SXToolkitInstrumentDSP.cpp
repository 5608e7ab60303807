/*
 * Plays a toolkit instrument through the generator kernel. init builds the instrument, trigger
 * leaves a pending flag, and process takes the flag once and holds it for the whole call while
 * computeSample ticks the instrument.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/Toolkit/SXToolkitInstrumentDSP.hpp"

#include <stk/Instrmnt.h>

SXToolkitInstrumentDSP::SXToolkitInstrumentDSP(const SXToolkitModel &model) noexcept
    : SXGeneratorDSP(model.parameters, false, false,
                     {{frequency, model.initialFrequency}, {amplitude, model.initialAmplitude}}),
      model_(model)
{
}

// Defined here because deleting the instrument needs the complete stk::Instrmnt type, which the
// header only declares.
SXToolkitInstrumentDSP::~SXToolkitInstrumentDSP() = default;

void SXToolkitInstrumentDSP::init(int32_t channelCount, double rate)
{
    SXGeneratorDSP::init(channelCount, rate);
    // Must precede the guard: the deleter takes the same non-recursive mutex and would deadlock
    // under it. The later reset finds a null pointer, so no deleter runs there.
    instrument_.reset();
    const std::lock_guard guard(SXToolkit::lock());
    if (model_.rawWaves.size() > 0) {
        SXToolkit::prepareRawWaves(model_.rawWaves);
    }
    stk::Stk::setSampleRate(rate);
    instrument_.reset(model_.build());
}

void SXToolkitInstrumentDSP::triggerFrequencyAmplitude(float hertz, float level)
{
    setParameter(frequency, hertz, true);
    setParameter(amplitude, level, true);
    trigger();
}

void SXToolkitInstrumentDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    noteOnThisCall_ = pending_.take() != 0.0f;
    SXGeneratorDSP::process(frameCount, bufferOffset);
    noteOnThisCall_ = false;
}

void SXToolkitInstrumentDSP::startNote(stk::Instrmnt &instrument) noexcept
{
    instrument.noteOn(parameters[frequency], parameters[amplitude]);
}

float SXToolkitInstrumentDSP::computeSample() noexcept
{
    // build returns null when construction fails, and the kernel then gives silence.
    if (!instrument_) {
        return 0.0f;
    }
    if (noteOnThisCall_) {
        startNote(*instrument_);
    }
    return float(instrument_->tick(0));
}
