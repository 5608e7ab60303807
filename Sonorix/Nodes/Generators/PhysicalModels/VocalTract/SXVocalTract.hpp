/*
 * Describes a five-parameter voice from the node down to the kernel. The node stores values by
 * index, the audio unit publishes the table and creates the kernel, and the kernel passes the
 * values to its module. Table, address enum and node accessors share one numbering, 0 to 4, so a
 * change of order has to be made in all of them.
 */
#pragma once

// A vocal tract voiced by a glottal source, shaped by tongue, tenseness and nasality. It is
// stopped after every allocation: it sounds once started.

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/SXGeneratorDSP.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

// Declared only, so that users of this header need not include the DSP module's own header; the
// kernel holds just a pointer.
struct sp_vocwrapper;

// Each entry's third item is its address and equals its position here, followed by minimum,
// maximum and default. Frequency runs to 22050 Hz, while the four shape values run from 0 to 1.
inline constexpr std::array<SXParameterInfo, 5> SXVocalTractParameters{{
    {"frequency", "Glottal frequency.", 0, 0.0, 22050.0, 160.0, AudioUnitParameterUnit::Hertz},
    {"tonguePosition", "Tongue position (0-1)", 1, 0.0, 1.0, 0.5, AudioUnitParameterUnit::Generic},
    {"tongueDiameter", "Tongue diameter (0-1)", 2, 0.0, 1.0, 1.0, AudioUnitParameterUnit::Generic},
    {"tenseness", "Vocal tenseness. 0 = all breath. 1=fully saturated.", 3, 0.0, 1.0, 0.6,
     AudioUnitParameterUnit::Generic},
    {"nasality", "Sets the velum size. Larger values of this creates more nasally sounds.", 4, 0.0, 1.0, 0.0,
     AudioUnitParameterUnit::Generic},
}};

class SXVocalTractDSP final : public SXGeneratorDSP<SXVocalTractDSP, 5> {
  public:
    enum Address : AUParameterAddress {
        frequency = 0,
        tonguePosition,
        tongueDiameter,
        tenseness,
        nasality,
        // Follows the last table entry with the value 5, so it must not be used as an index into
        // the five parameters.
        rampDuration
    };

    SXVocalTractDSP() noexcept : SXGeneratorDSP(SXVocalTractParameters, false, true) {}
    ~SXVocalTractDSP() override;

    void init(int32_t channelCount, double rate) override;
    // May be called repeatedly; without a module it does nothing.
    void deinit() override;

    void applyParameters() noexcept;
    float computeSample() noexcept;

  private:
    // Owned by the kernel: set by init, destroyed and nulled by deinit.
    sp_vocwrapper *tract_ = nullptr;
};

std::unique_ptr<SXDSPBase> createVocalTractDSP(int32_t channelCount, double sampleRate);

class SXVocalTractAudioUnit final : public SXGeneratorKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXVocalTractParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        // The table's addresses reach the kernel unchanged, so this must create the kernel whose
        // enum matches parameterTable.
        return createVocalTractDSP(int32_t(channelCount), sampleRate);
    }
};

class SXVocalTract final : public SXKernelBackedNode<SXVocalTract, SXVocalTractAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("vocw");
    // The ranges are read from the table by position, so they follow its limits but depend on its
    // order.
    static constexpr auto frequencyRange = SXVocalTractParameters[0].range();
    static constexpr auto tonguePositionRange = SXVocalTractParameters[1].range();
    static constexpr auto tongueDiameterRange = SXVocalTractParameters[2].range();
    static constexpr auto tensenessRange = SXVocalTractParameters[3].range();
    static constexpr auto nasalityRange = SXVocalTractParameters[4].range();
    // These repeat the table's defaults and the start values in the kernel's init. Tenseness, for
    // example, is 0.6 in all three places, so a new default has to be entered in each.
    static constexpr double defaultFrequency = 160.0;
    static constexpr double defaultTonguePosition = 0.5;
    static constexpr double defaultTongueDiameter = 1.0;
    static constexpr double defaultTenseness = 0.6;
    static constexpr double defaultNasality = 0.0;

    static std::shared_ptr<SXVocalTract>
    make(double frequency = defaultFrequency, double tonguePosition = defaultTonguePosition,
         double tongueDiameter = defaultTongueDiameter, double tenseness = defaultTenseness,
         double nasality = defaultNasality)
    {
        // The list is positional and must keep the table's order, or a value would land on another
        // parameter.
        return create(nullptr, {frequency, tonguePosition, tongueDiameter, tenseness, nasality});
    }
    explicit SXVocalTract(Key key) : SXKernelBackedNode(key, SXVocalTractParameters) {}

    double frequency() const { return value(0); }
    void setFrequency(double hertz) { setValue(0, hertz); }
    double tonguePosition() const { return value(1); }
    void setTonguePosition(double position) { setValue(1, position); }
    double tongueDiameter() const { return value(2); }
    void setTongueDiameter(double diameter) { setValue(2, diameter); }
    double tenseness() const { return value(3); }
    void setTenseness(double tenseness) { setValue(3, tenseness); }
    double nasality() const { return value(4); }
    void setNasality(double nasality) { setValue(4, nasality); }
};
