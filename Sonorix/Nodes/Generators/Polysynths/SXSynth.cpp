/*
 * Keeps the node's values and passes them to the audio unit, and passes notes straight to the
 * kernel. make() builds the node and then calls construct(), which instantiates the unit, finds
 * the tree handles and sends the starting values. Later changes go through setValue, which picks
 * the tree or the plain address route. The order of values_, handles_, unitCopies and
 * SXSynthParameters must agree, as one address indexes them all.
 */
#include "Sonorix/Nodes/Generators/Polysynths/SXSynth.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXSynthDSP.hpp"
#include "Sonorix/Nodes/SXOwnUnit.hpp"

#include <optional>

namespace {

using Unit = SXSynthAudioUnit;

// By address: the unit's copy of each value.
constexpr double Unit::*unitCopies[] = {
    &Unit::masterVolume,         &Unit::pitchBend,
    &Unit::vibratoDepth,         &Unit::filterCutoff,
    &Unit::filterStrength,       &Unit::filterResonance,
    &Unit::attackDuration,       &Unit::decayDuration,
    &Unit::sustainLevel,         &Unit::releaseDuration,
    &Unit::filterAttackDuration, &Unit::filterDecayDuration,
    &Unit::filterSustainLevel,   &Unit::filterReleaseDuration,
};
// Checks the count only; two entries swapped in unitCopies would still compile.
static_assert(std::size(unitCopies) == SXSynthParameters.size());

// 0…5 ramp through the tree once the kernel is set up; the envelope values always go by address.
constexpr std::size_t lastRampedAddress = 5;

} // namespace

// Listed in address order, not in the order of Parameters; filterEnable is left out.
SXSynth::SXSynth(const Parameters &v)
    : values_{v.masterVolume,         v.pitchBend,
              v.vibratoDepth,         v.filterCutoff,
              v.filterStrength,       v.filterResonance,
              v.attackDuration,       v.decayDuration,
              v.sustainLevel,         v.releaseDuration,
              v.filterAttackDuration, v.filterDecayDuration,
              v.filterSustainLevel,   v.filterReleaseDuration},
      rampDuration_(SXSettings::rampDuration())
{
}

SXSynth::~SXSynth() = default;

void SXSynth::registerAudioUnit()
{
    registerComponent();
}

// Must run after a shared_ptr owns the node, since shared_from_this() needs one, and outside the
// constructor, so that a subclass's registerAudioUnit() is the one called.
void SXSynth::construct()
{
    registerAudioUnit();
    instantiateOwnUnit(std::dynamic_pointer_cast<SXSynth>(shared_from_this()), &SXSynth::internalAU,
                       ComponentDescription);
    const auto tree = internalAU ? internalAU->parameterTree() : nullptr;
    if (!tree) {
        SXLog({"Parameter Tree Failed"});
        return;
    }
    for (std::size_t address = 0; address < valueCount; ++address) {
        handles_[address] = parameterForKey(*tree, std::string(SXSynthParameters[address].identifier));
    }
    for (std::size_t address = 0; address < valueCount; ++address) {
        if (!internalAU) {
            return;
        }
        // Sent without a ramp, so the synth starts at its values instead of gliding to them.
        internalAU->setParameterImmediatelyWithAddress(address, float(values_[address]));
    }
}

void SXSynth::setValue(std::size_t address, double v)
{
    if (values_[address] == v) {
        return;
    }
    if (internalAU) {
        // Cutoff (3) takes the tree once the unit is set up, but the address route before that;
        // attack (6) takes the address route in both cases.
        if (address <= lastRampedAddress && internalAU->isSetUp()) {
            // Through the tree, so that the kernel ramps to it.
            if (handles_[address]) {
                handles_[address]->setValue(float(v));
            }
        } else {
            internalAU.get()->*unitCopies[address] = v;
            internalAU->setParameterWithAddress(address, float(v));
        }
    }
    // Stored even when there is no unit, so construct() can send it later.
    values_[address] = v;
}

void SXSynth::setRampDuration(double seconds)
{
    if (internalAU) {
        internalAU->rampDuration = seconds;
        internalAU->setParameterWithAddress(SXSynthDSP::rampDurationAddress, float(seconds));
    }
    rampDuration_ = seconds;
}

SXSynthDSP *SXSynth::kernel() const
{
    // The cast relies on SXSynthAudioUnit::initDSP making an SXSynthDSP. Null is a valid result:
    // the note functions check for it.
    return internalAU ? static_cast<SXSynthDSP *>(internalAU->dsp()) : nullptr;
}

void SXSynth::play(uint8_t noteNumber, uint8_t velocity, double frequency, uint8_t)
{
    doSXSynthPlayNote(kernel(), noteNumber, velocity, float(frequency));
}

void SXSynth::stop(uint8_t noteNumber)
{
    doSXSynthStopNote(kernel(), noteNumber, false);
}

void SXSynth::silence(uint8_t noteNumber)
{
    doSXSynthStopNote(kernel(), noteNumber, true);
}

void SXSynth::sustainPedal(bool pedalDown)
{
    doSXSynthSustainPedal(kernel(), pedalDown);
}
