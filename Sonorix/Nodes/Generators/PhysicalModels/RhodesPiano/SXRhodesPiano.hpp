/*
 * Joins a parameter table, a kernel, an audio unit and a node into one toolkit instrument, with
 * the note handling inherited from the toolkit classes.
 */
#pragma once

// An electric piano: the toolkit's four-operator FM model.

#include "Sonorix/Nodes/Generators/PhysicalModels/Toolkit/SXToolkitInstrument.hpp"

// 440 Hz is the table's default only: the kernel's model starts at 110 Hz, and so does a node made
// without arguments.
inline constexpr auto SXRhodesPianoParameters = toolkitInstrumentParameters(440.0, 0.5);

class SXRhodesPianoDSP final : public SXToolkitInstrumentDSP {
  public:
    // The base kernel keeps a reference to this model, so it needs static storage to outlive the
    // kernels.
    static const SXToolkitModel model;
    SXRhodesPianoDSP() noexcept : SXToolkitInstrumentDSP(model) {}
};

std::unique_ptr<SXDSPBase> createRhodesPianoDSP(int32_t channelCount, double sampleRate);

class SXRhodesPianoAudioUnit final : public SXToolkitInstrumentAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXRhodesPianoParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createRhodesPianoDSP(int32_t(channelCount), sampleRate);
    }
};

class SXRhodesPiano final : public SXToolkitInstrumentNode<SXRhodesPiano, SXRhodesPianoAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("rhod");
    static constexpr bool sendsInitialValuesRamped = true;
    explicit SXRhodesPiano(Key key) : SXToolkitInstrumentNode(key, SXRhodesPianoParameters) {}
};
