/*
 * Feeds a noise patch through the filter and gives the node the filter's audio unit as its output.
 * `make` starts the generator once; after that a hit moves the cutoff and fires trigger 0, which
 * restarts the decay.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/Drums/SXSynthSnare.hpp"

SXOperation SXSynthSnare::operation(double duration)
{
    const SXOperation amplitude = SXOperation::lineSegment(SXOperation::trigger(), 1, 0, duration);
    return SXOperation("noise", "", {amplitude});
}

std::shared_ptr<SXSynthSnare> SXSynthSnare::make(double duration, double resonance)
{
    auto generator =
        SXOperationGenerator::make([duration](const std::vector<SXOperation> &) { return operation(duration); });
    auto filter = SXMoogLadder::make(generator, 1000, 0.5);
    filter->setCutoffFrequency(1666);
    auto snare = SXMIDIInstrument::make<SXSynthSnare>();
    snare->duration = duration;
    snare->resonance = resonance;
    snare->generator = std::move(generator);
    snare->filter = std::move(filter);
    snare->setAvAudioUnit(snare->filter->avAudioUnit());
    snare->generator->start();
    return snare;
}

void SXSynthSnare::play(std::uint8_t, std::uint8_t velocity, std::uint8_t, double)
{
    const double v = double(velocity) / 127.0;
    // Velocity 0 gives 300 Hz and 127 gives 1900 Hz; the 1666 set in `make` holds only until the
    // first hit.
    const double hertz = 300.0 + 1600.0 * v;
    cutoff = hertz;
    filter->setCutoffFrequency(hertz);
    generator->trigger(0);
}
