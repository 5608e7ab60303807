#pragma once

// The node layer every bank and filter synth follows. Making a node stores its values,
// registers its unit class ("Local <Class>", latest registration wins for the shared
// description), instantiates the unit in process, uploads the waveform, fetches its parameter
// references and sends every value through the unit's setters. A value property then does
// nothing for an unchanged value; otherwise it goes through the parameter (smoothed) once the
// unit is set up, through the unit's setter (at once) before.

#include "Sonorix/Nodes/SXOwnUnit.hpp"
#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Internals/SXTable.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthAudioUnit.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// The amplitude envelope, bend and vibrato every node takes; defaults are those of make().
struct SXBankSettings {
    double attackDuration = 0.1;
    double decayDuration = 0.1;
    double sustainLevel = 1.0;
    double releaseDuration = 0.1;
    double pitchBend = 0;
    double vibratoDepth = 0;
    double vibratoRate = 0;
};

/// The filter values of the filter-synth nodes. Key tracking and filter velocity reach only
/// the members whose nodes expose them.
struct SXFilterSettings {
    double filterCutoffFrequency = 22050;
    double filterResonance = 0;
    double filterAttackDuration = 0.1;
    double filterDecayDuration = 0.1;
    double filterSustainLevel = 1.0;
    double filterReleaseDuration = 1.0;
    double filterEnvelopeStrength = 0;
    double filterKeyTracking = 0;
    double filterVelocity = 0;
    double filterLFODepth = 0;
    double filterLFORate = 0;
};

/// The pitch envelope and switches of the morphing filter synth's node.
struct SXPitchEnvelopeSettings {
    double pitchAttackDuration = 0.001;
    double pitchDecayDuration = 0.001;
    double pitchSustainLevel = 0;
    double pitchReleaseDuration = 0.01;
    double pitchADSRSemitones = 0;
    double isMonophonic = 0;
    double isLegato = 0;
};

/// (address, value) in the order a node sends them to its unit.
using SXPolysynthValues = std::vector<std::pair<AUParameterAddress, double>>;

namespace SXPolysynth {

inline void append(SXPolysynthValues &values, const SXBankSettings &s)
{
    using A = SXBankParameter;
    values.insert(values.end(), {{A::attackDuration, s.attackDuration},
                                 {A::decayDuration, s.decayDuration},
                                 {A::sustainLevel, s.sustainLevel},
                                 {A::releaseDuration, s.releaseDuration},
                                 {A::pitchBend, s.pitchBend},
                                 {A::vibratoDepth, s.vibratoDepth},
                                 {A::vibratoRate, s.vibratoRate}});
}

inline void append(SXPolysynthValues &values, const SXFilterSettings &s, bool keyTracking, bool velocity)
{
    using A = SXFilterSynthParameter;
    values.insert(values.end(), {{A::filterCutoffFrequency, s.filterCutoffFrequency},
                                 {A::filterResonance, s.filterResonance},
                                 {A::filterAttackDuration, s.filterAttackDuration},
                                 {A::filterDecayDuration, s.filterDecayDuration},
                                 {A::filterSustainLevel, s.filterSustainLevel},
                                 {A::filterReleaseDuration, s.filterReleaseDuration},
                                 {A::filterEnvelopeStrength, s.filterEnvelopeStrength}});
    if (keyTracking) {
        values.emplace_back(A::filterKeyTracking, s.filterKeyTracking);
    }
    if (velocity) {
        values.emplace_back(A::filterVelocity, s.filterVelocity);
    }
    values.insert(values.end(), {{A::filterLFODepth, s.filterLFODepth}, {A::filterLFORate, s.filterLFORate}});
}

inline void append(SXPolysynthValues &values, const SXPitchEnvelopeSettings &s)
{
    using A = SXFilterSynthParameter;
    values.insert(values.end(), {{A::pitchAttackDuration, s.pitchAttackDuration},
                                 {A::pitchDecayDuration, s.pitchDecayDuration},
                                 {A::pitchSustainLevel, s.pitchSustainLevel},
                                 {A::pitchReleaseDuration, s.pitchReleaseDuration},
                                 {A::pitchADSRSemitones, s.pitchADSRSemitones},
                                 {A::isMonophonic, s.isMonophonic},
                                 {A::isLegato, s.isLegato}});
}

/// A new table of the waveform's size, then every point from 0 up.
template <class Unit> void upload(Unit &unit, const SXTable &waveform)
{
    unit.setupWaveform(int32_t(waveform.count()));
    for (int64_t i = 0; i < waveform.count(); ++i) {
        unit.setWaveformValue(waveform[i], uint32_t(i));
    }
}

/// The points into the unit's existing table; a longer waveform is refused whole.
template <class Unit> bool write(Unit &unit, const SXTable &waveform)
{
    if (uint64_t(waveform.count()) > unit.waveformSize()) {
        SXLog({"Waveform of " + std::to_string(waveform.count()) + " points refused: the table holds " +
               std::to_string(unit.waveformSize())});
        return false;
    }
    for (int64_t i = 0; i < waveform.count(); ++i) {
        unit.setWaveformValue(waveform[i], uint32_t(i));
    }
    return true;
}

/// Triangle, square, sine and sawtooth of 4096 points: the morphing nodes' default tables.
inline std::vector<SXTable> morphTables()
{
    return {SXTable(SXTableType::triangle, 0.0f, 4096), SXTable(SXTableType::square, 0.0f, 4096),
            SXTable(SXTableType::sine, 0.0f, 4096), SXTable(SXTableType::sawtooth, 0.0f, 4096)};
}

/// Each table set up in its slot, then every point from 0 up.
template <class Unit> void uploadMorph(Unit &unit, const std::vector<SXTable> &tables)
{
    for (std::size_t t = 0; t < tables.size(); ++t) {
        unit.setupWaveform(uint32_t(t), int32_t(tables[t].count()));
        for (int64_t i = 0; i < tables[t].count(); ++i) {
            unit.setWaveform(uint32_t(t), tables[t][i], uint32_t(i));
        }
    }
}

/// The points into the existing slots; a table longer than those set up is refused whole.
template <class Unit> void writeMorph(Unit &unit, const std::vector<SXTable> &tables)
{
    for (std::size_t t = 0; t < tables.size(); ++t) {
        if (uint64_t(tables[t].count()) > unit.waveformSize()) {
            SXLog({"Morph table " + std::to_string(t) + " refused: longer than the tables set up"});
            continue;
        }
        for (int64_t i = 0; i < tables[t].count(); ++i) {
            unit.setWaveform(uint32_t(t), tables[t][i], uint32_t(i));
        }
    }
}

} // namespace SXPolysynth

/// A node value property over the parameter at the address.
#define SX_POLYSYNTH_NODE_VALUE(name, Name, address)                                                         \
    double name() const noexcept                                                                             \
    {                                                                                                        \
        return this->value(address);                                                                         \
    }                                                                                                        \
    void set##Name(double value)                                                                             \
    {                                                                                                        \
        this->setValue(address, value);                                                                      \
    }

template <class Node, class Unit>
class SXPolysynthNode : public SXPolyphonicNode, public SXComponent<Node, Unit> {
  protected:
    struct Token {
        explicit Token() = default;
    };

  public:
    std::shared_ptr<Unit> internalAU;

    double rampDuration() const noexcept { return rampDuration_; }
    /// Passed to the unit on every set.
    void setRampDuration(double seconds)
    {
        if (internalAU) {
            internalAU->setRampDuration(seconds);
        }
        rampDuration_ = seconds;
    }

    using SXPolyphonicNode::play;
    /// The channel is ignored.
    void play(uint8_t noteNumber, uint8_t velocity, double frequency, uint8_t /*channel*/) override
    {
        if (internalAU) {
            internalAU->startNote(noteNumber, velocity, float(frequency));
        }
    }
    void stop(uint8_t noteNumber) override
    {
        if (internalAU) {
            internalAU->stopNote(noteNumber);
        }
    }

    // The amplitude envelope, bend and vibrato: the same addresses in both families.
    SX_POLYSYNTH_NODE_VALUE(attackDuration, AttackDuration, SXBankParameter::attackDuration)
    SX_POLYSYNTH_NODE_VALUE(decayDuration, DecayDuration, SXBankParameter::decayDuration)
    SX_POLYSYNTH_NODE_VALUE(sustainLevel, SustainLevel, SXBankParameter::sustainLevel)
    SX_POLYSYNTH_NODE_VALUE(releaseDuration, ReleaseDuration, SXBankParameter::releaseDuration)
    SX_POLYSYNTH_NODE_VALUE(pitchBend, PitchBend, SXBankParameter::pitchBend)
    SX_POLYSYNTH_NODE_VALUE(vibratoDepth, VibratoDepth, SXBankParameter::vibratoDepth)
    SX_POLYSYNTH_NODE_VALUE(vibratoRate, VibratoRate, SXBankParameter::vibratoRate)

    /// The parameter reference fetched for the address; null without a unit.
    std::shared_ptr<AUParameter> parameter(AUParameterAddress address) const
    {
        return address < SXPolysynthAddressCount ? parameters_[address] : nullptr;
    }
    double value(AUParameterAddress address) const noexcept { return values_[address]; }
    void setValue(AUParameterAddress address, double value)
    {
        updateOwnUnitValue(values_[address], value, internalAU.get(), parameters_[address],
                           [&](double early) { internalAU->setValue(address, float(early)); });
    }

  protected:
    /// A value the node shows but does not send when made: stored, and its parameter fetched.
    void storeValue(AUParameterAddress address, double value)
    {
        values_[address] = value;
        fetchParameter(address);
    }
    /// `upload` runs inside the instantiation's completion, with the node's new unit.
    static std::shared_ptr<Node> build(const SXPolysynthValues &values,
                                       std::function<void(Unit &)> upload = {}, bool attachToEngine = false)
    {
        auto node = std::make_shared<Node>(Token{});
        node->rampDuration_ = SXSettings::rampDuration();
        for (const auto &[address, value] : values) {
            node->values_[address] = value;
        }
        Node::registerComponent();
        std::weak_ptr<Node> weak = node;
        auto completion = [weak, upload](const std::shared_ptr<AVAudioUnit> &avUnit) {
            auto self = weak.lock();
            if (!self || !avUnit) {
                return;
            }
            self->setAvAudioUnit(avUnit);
            self->setAvAudioNode(avUnit);
            self->setMidiInstrument(std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(avUnit));
            self->internalAU = std::dynamic_pointer_cast<Unit>(avUnit->audioUnit());
            if (self->internalAU && upload) {
                upload(*self->internalAU);
            }
        };
        if (attachToEngine) {
            instantiateAudioUnit(Node::ComponentDescription, completion);
        } else {
            AVAudioUnit::instantiate(
                Node::ComponentDescription, kAudioComponentInstantiation_Default,
                [&](std::shared_ptr<AVAudioUnit> avUnit, std::optional<NSError>) { completion(avUnit); });
        }
        const auto tree = node->internalAU ? node->internalAU->parameterTree() : nullptr;
        if (!tree) {
            SXLog({"Parameter Tree Failed"});
            return node;
        }
        for (const auto &entry : values) {
            node->fetchParameter(entry.first);
        }
        for (const auto &[address, value] : values) {
            node->internalAU->setValue(address, float(value));
        }
        return node;
    }

  private:
    /// The tree's parameter by the identifier the kernel publishes at the address.
    void fetchParameter(AUParameterAddress address)
    {
        const auto tree = internalAU ? internalAU->parameterTree() : nullptr;
        const auto *p = tree ? internalAU->kernelPtr()->parameter(address) : nullptr;
        if (p) {
            parameters_[address] =
                std::dynamic_pointer_cast<AUParameter>(tree->valueForKey(std::string(p->info.identifier)));
        }
    }

    std::array<double, SXPolysynthAddressCount> values_{};
    std::array<std::shared_ptr<AUParameter>, SXPolysynthAddressCount> parameters_{};
    double rampDuration_ = 0.0;
};

/// The filter values every filter-synth node shows.
template <class Node, class Unit> class SXFilterSynthNode : public SXPolysynthNode<Node, Unit> {
  public:
    using A = SXFilterSynthParameter;
    SX_POLYSYNTH_NODE_VALUE(filterCutoffFrequency, FilterCutoffFrequency, A::filterCutoffFrequency)
    SX_POLYSYNTH_NODE_VALUE(filterResonance, FilterResonance, A::filterResonance)
    SX_POLYSYNTH_NODE_VALUE(filterAttackDuration, FilterAttackDuration, A::filterAttackDuration)
    SX_POLYSYNTH_NODE_VALUE(filterDecayDuration, FilterDecayDuration, A::filterDecayDuration)
    SX_POLYSYNTH_NODE_VALUE(filterSustainLevel, FilterSustainLevel, A::filterSustainLevel)
    SX_POLYSYNTH_NODE_VALUE(filterReleaseDuration, FilterReleaseDuration, A::filterReleaseDuration)
    SX_POLYSYNTH_NODE_VALUE(filterEnvelopeStrength, FilterEnvelopeStrength, A::filterEnvelopeStrength)
    SX_POLYSYNTH_NODE_VALUE(filterLFODepth, FilterLFODepth, A::filterLFODepth)
    SX_POLYSYNTH_NODE_VALUE(filterLFORate, FilterLFORate, A::filterLFORate)
};
