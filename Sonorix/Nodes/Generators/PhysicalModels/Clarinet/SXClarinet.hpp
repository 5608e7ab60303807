#pragma once

// A clarinet: the toolkit's reed-driven tube model, sized for 100 Hz and up. It shares the flute's subtype, so one process gives only the first of the two a unit of its class.

#include "Sonorix/Nodes/Generators/PhysicalModels/Toolkit/SXToolkitInstrument.hpp"

inline constexpr auto SXClarinetParameters = toolkitInstrumentParameters(440.0, 1.0);

class SXClarinetDSP final : public SXToolkitInstrumentDSP {
  public:
    static const SXToolkitModel model;
    SXClarinetDSP() noexcept : SXToolkitInstrumentDSP(model) {}
};

std::unique_ptr<SXDSPBase> createClarinetDSP(int32_t channelCount, double sampleRate);

class SXClarinetAudioUnit final : public SXToolkitInstrumentAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXClarinetParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createClarinetDSP(int32_t(channelCount), sampleRate);
    }
};

class SXClarinet final : public SXToolkitWindNode<SXClarinet, SXClarinetAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("flut");
    explicit SXClarinet(Key key) : SXToolkitWindNode(key, SXClarinetParameters) {}
};
