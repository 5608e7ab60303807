/*
 * Declares the kernel, audio unit and node of one toolkit instrument, which differ from their
 * shared bases in the model, the parameter table and the component description.
 */
#pragma once

// Tubular bells: the toolkit's FM bell model.

#include "Sonorix/Nodes/Generators/PhysicalModels/Toolkit/SXToolkitInstrument.hpp"

// The 110 Hz and 0.5 here match the start values in the kernel's model and the defaults of the
// node's make.
inline constexpr auto SXTubularBellsParameters = toolkitInstrumentParameters(110.0, 0.5);

class SXTubularBellsDSP final : public SXToolkitInstrumentDSP {
  public:
    static const SXToolkitModel model;
    SXTubularBellsDSP() noexcept : SXToolkitInstrumentDSP(model) {}
};

std::unique_ptr<SXDSPBase> createTubularBellsDSP(int32_t channelCount, double sampleRate);

class SXTubularBellsAudioUnit final : public SXToolkitInstrumentAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXTubularBellsParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createTubularBellsDSP(int32_t(channelCount), sampleRate);
    }
};

class SXTubularBells final : public SXToolkitInstrumentNode<SXTubularBells, SXTubularBellsAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("tbel");
    // Makes pushInitialValues copy both values into the unit's own fields and send them by
    // address, instead of using the base version.
    static constexpr bool sendsInitialValuesRamped = true;
    explicit SXTubularBells(Key key) : SXToolkitInstrumentNode(key, SXTubularBellsParameters) {}
};
