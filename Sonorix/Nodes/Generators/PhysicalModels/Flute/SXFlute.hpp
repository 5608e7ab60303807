/*
 * Joins the flute's three layers: the node names the audio unit as its template argument, the unit
 * builds the kernel through `createFluteDSP`, and the kernel hands its model to the shared toolkit
 * base. Node, unit and model use one parameter table.
 */
#pragma once

// A flute: the toolkit's jet-driven tube model, sized for 100 Hz and up.

#include "Sonorix/Nodes/Generators/PhysicalModels/Toolkit/SXToolkitInstrument.hpp"

inline constexpr auto SXFluteParameters = toolkitInstrumentParameters(440.0, 1.0);

class SXFluteDSP final : public SXToolkitInstrumentDSP {
  public:
    // Defined in the source file, which keeps the toolkit's own header out of this one.
    static const SXToolkitModel model;
    SXFluteDSP() noexcept : SXToolkitInstrumentDSP(model) {}
};

std::unique_ptr<SXDSPBase> createFluteDSP(int32_t channelCount, double sampleRate);

class SXFluteAudioUnit final : public SXToolkitInstrumentAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXFluteParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createFluteDSP(int32_t(channelCount), sampleRate);
    }
};

class SXFlute final : public SXToolkitWindNode<SXFlute, SXFluteAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("flut");
    explicit SXFlute(Key key) : SXToolkitWindNode(key, SXFluteParameters) {}
};
