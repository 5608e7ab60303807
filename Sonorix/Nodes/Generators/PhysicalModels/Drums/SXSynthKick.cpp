/*
 * Puts the patch's generator through the filter and gives the node the filter's audio unit, so
 * what is heard is the filtered sound. The generator is started once, in `make`; a hit only
 * retunes the filter and fires trigger 0, which restarts both line segments.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/Drums/SXSynthKick.hpp"

SXOperation SXSynthKick::operation()
{
    const SXOperation frequency = SXOperation::lineSegment(SXOperation::trigger(), 120, 40, 0.03);
    const SXOperation amplitude = SXOperation::lineSegment(SXOperation::trigger(), 1, 0, 0.3);
    return SXOperation::sineWave(frequency, amplitude);
}

std::shared_ptr<SXSynthKick> SXSynthKick::make(const std::optional<std::string> &midiInputName)
{
    auto generator = SXOperationGenerator::make([](const std::vector<SXOperation> &) { return operation(); });
    auto filter = SXMoogLadder::make(generator, 1000, 0.5);
    filter->setCutoffFrequency(666);
    filter->setResonance(0);
    auto kick = SXMIDIInstrument::make<SXSynthKick>(midiInputName);
    kick->generator = std::move(generator);
    kick->filter = std::move(filter);
    kick->setAvAudioUnit(kick->filter->avAudioUnit());
    kick->generator->start();
    return kick;
}

void SXSynthKick::play(std::uint8_t, std::uint8_t velocity, std::uint8_t, double)
{
    const double v = double(velocity) / 127.0;
    // Velocity 127 gives cutoff 666 and resonance 0, the settings of `make`; velocity 0 gives 300
    // and 1.
    filter->setCutoffFrequency(300.0 + 366.0 * v);
    filter->setResonance(1.0 - v);
    generator->trigger(0);
}
