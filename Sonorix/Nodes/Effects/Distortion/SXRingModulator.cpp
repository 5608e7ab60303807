/*
 * Uses the distortion unit as a ring modulator by holding that stage's own mix at 100 and offering
 * the unit's final mix as the dry/wet control. make() writes the starting values unlimited; the
 * setters limit through send() and store its result.
 */
#include "Sonorix/Nodes/Effects/Distortion/SXRingModulator.hpp"

std::shared_ptr<SXRingModulator> SXRingModulator::make(const std::shared_ptr<SXNode> &input,
                                                       double frequency1, double frequency2, double balance,
                                                       double mix)
{
    auto node = std::make_shared<SXRingModulator>(Key{}, frequency1, frequency2, balance, mix);
    node->connectInput(input);
    const AUWrapper &au = node->au();
    au.setParameter(13, 100); // the ring modulator fully in
    au.setParameter(10, float(node->frequency1_));
    au.setParameter(11, float(node->frequency2_));
    au.setParameter(12, float(node->balance_ * 100));
    au.setParameter(15, float(node->mix_ * 100));
    return node;
}

SXRingModulator::SXRingModulator(Key, double frequency1, double frequency2, double balance, double mix)
    : SXDistortionUnitNode(1.0), frequency1_(frequency1), frequency2_(frequency2), balance_(balance),
      mix_(mix)
{
}

void SXRingModulator::setFrequency1(double value)
{
    // Frequencies have scale 1, so they reach the unit unchanged within the limits; 9000 is stored
    // and sent as 8000.
    frequency1_ = send(10, value, 0.1, 8000, 1);
}

void SXRingModulator::setFrequency2(double value)
{
    frequency2_ = send(11, value, 0.1, 8000, 1);
}

void SXRingModulator::setBalance(double value)
{
    balance_ = send(12, value, 0, 1, 100);
}

void SXRingModulator::setMix(double value)
{
    // Writes the final mix, not the stage mix in parameter 13. setToggledMix() also ends here, so
    // mix_ follows the start/stop toggle.
    mix_ = send(15, value, 0, 1, 100);
}
