#pragma once

// The unit and the node of the toolkit's melodic instruments. Members differ in their
// description, their kernel and one of two node variants:
//   A (electric piano, bells): values reach the unit ramped, at construction too;
//   B (flute, clarinet): values are written at once at construction, a change goes ramped
//     once the unit is set up and at once before, and `trigger()` replays the last note.

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Toolkit/SXToolkitInstrumentDSP.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXToolkitInstrumentAudioUnit : public SXGeneratorKernelAudioUnit {
  public:
    /// What the node keeps in step: the unit's own copies of the values it was given.
    double frequency = 440.0;
    double amplitude = 1.0;
};

template <class Node, class Unit> class SXToolkitInstrumentNode : public SXKernelBackedNode<Node, Unit> {
    using Base = SXKernelBackedNode<Node, Unit>;

  public:
    using Base::Base;

    static std::shared_ptr<Node> make(double frequency = 110.0, double amplitude = 0.5)
    {
        return Base::create(nullptr, {frequency, amplitude});
    }

    double frequency() const { return this->value(0); }
    void setFrequency(double hertz) { this->setValue(0, hertz); }
    double amplitude() const { return this->value(1); }
    void setAmplitude(double level) { this->setValue(1, level); }

    /// Sets both values, then starts the unit and its note with them, without a glide.
    void trigger(double frequency, double amplitude)
    {
        setFrequency(frequency);
        setAmplitude(amplitude);
        if (auto unit = this->internalAU()) {
            unit->start();
            unit->triggerFrequency(float(frequency), float(amplitude));
        }
    }

  protected:
    void pushInitialValues() override
    {
        auto unit = this->internalAU();
        if (Node::sendsInitialValuesRamped) {
            unit->frequency = frequency();
            unit->amplitude = amplitude();
            unit->setParameterWithAddress(0, AUValue(frequency()));
            unit->setParameterWithAddress(1, AUValue(amplitude()));
        } else {
            Base::pushInitialValues();
        }
    }
};

/// Variant B's extra: a note at the values in force.
template <class Node, class Unit> class SXToolkitWindNode : public SXToolkitInstrumentNode<Node, Unit> {
  public:
    using SXToolkitInstrumentNode<Node, Unit>::SXToolkitInstrumentNode;
    static constexpr bool sendsInitialValuesRamped = false;

    void trigger()
    {
        if (auto unit = this->internalAU()) {
            unit->start();
            unit->trigger();
        }
    }
    using SXToolkitInstrumentNode<Node, Unit>::trigger;
};
