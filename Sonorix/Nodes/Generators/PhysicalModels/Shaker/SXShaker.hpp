#pragma once

// The toolkit's shaker percussion: one of 23 instruments (maracas to tuned bamboo chimes),
// shaken by a trigger or by any MIDI event, which names the type and the amplitude.

#include "Sonorix/Nodes/Generators/PhysicalModels/SXPhysicalModel.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Toolkit/SXToolkitInstrument.hpp"

#include <atomic>
#include <optional>

enum class SXShakerType : uint8_t {
    maraca = 0,
    cabasa,
    sekere,
    tambourine,
    sleighBells,
    bambooChimes,
    sandPaper,
    sodaCan,
    sticks,
    crunch,
    bigRocks,
    littleRocks,
    nextMug,
    pennyInMug,
    nickleInMug,
    dimeInMug,
    quarterInMug,
    francInMug,
    pesoInMug,
    guiro,
    wrench,
    waterDrops,
    tunedBambooChimes
};

/// No type for 23 and above.
constexpr std::optional<SXShakerType> shakerTypeFromRawValue(uint8_t raw) noexcept
{
    if (raw > uint8_t(SXShakerType::tunedBambooChimes)) {
        return std::nullopt;
    }
    return SXShakerType(raw);
}

inline constexpr std::array<SXParameterInfo, 2> SXShakerParameters{{
    {"Type", "type", 0, 0.0, 22.0, 0.0, AudioUnitParameterUnit::Generic},
    {"amplitude", "Amplitude", 1, 0.0, 10.0, 0.5, AudioUnitParameterUnit::Generic},
}};

/// The type as the kernel keeps it: truncated toward zero, low 8 bits; NaN is 0 and values
/// beyond the 32-bit range saturate first.
uint8_t shakerTypeByte(float value) noexcept;

/// No ramps: the type and the amplitude are taken at the next shake.
class SXShakerDSP final : public SXToolkitInstrumentDSP {
  public:
    static const SXToolkitModel model;
    SXShakerDSP() noexcept : SXToolkitInstrumentDSP(model) {}

    void setParameter(uint64_t address, float value, bool immediate) override;
    /// 0 for every address.
    float getParameter(uint64_t) override { return 0.0f; }
    void triggerFrequencyAmplitude(float, float) override {}
    void triggerTypeAmplitude(float type, float amplitude) override;
    /// Every MIDI event shakes: type from its second byte, amplitude from its third / 127.
    void handleMIDIEvent(const AUMIDIEvent &event) noexcept override;

    uint8_t type() const noexcept { return type_.load(std::memory_order_relaxed); }
    float amplitude() const noexcept { return amplitude_.load(std::memory_order_relaxed); }
    /// The pitch that selects the type's instrument: the type taken as a MIDI note number.
    static double typeFrequency(uint8_t type) noexcept;

  protected:
    void startNote(stk::Instrmnt &instrument) noexcept override;

  private:
    std::atomic<uint8_t> type_{0};
    std::atomic<float> amplitude_{0.5f};
};

std::unique_ptr<SXDSPBase> createShakerDSP(int32_t channelCount, double sampleRate);

class SXShakerAudioUnit final : public SXToolkitInstrumentAudioUnit {
  public:
    SXShakerAudioUnit()
    {
        frequency = 0.0;
        amplitude = 1.0;
    }
    /// The unit's own copy of the type, as the node set it.
    double type = 0.0;
    std::span<const SXParameterInfo> parameterTable() const override { return SXShakerParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createShakerDSP(int32_t(channelCount), sampleRate);
    }
};

class SXShaker final : public SXKernelBackedNode<SXShaker, SXShakerAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("shak");

    static std::shared_ptr<SXShaker> make(SXShakerType type = SXShakerType::maraca, double amplitude = 0.5);
    explicit SXShaker(Key key) : SXKernelBackedNode(key, SXShakerParameters) {}

    SXShakerType type() const { return SXShakerType(uint8_t(value(0))); }
    /// A new type goes to the unit; an unchanged one sends nothing.
    void setType(SXShakerType type);
    double amplitude() const { return value(1); }
    void setAmplitude(double amplitude) { setValue(1, amplitude); }

    /// Sets the amplitude unless it is −1, then shakes the current type at the current one.
    void trigger(double amplitude = -1.0);

  protected:
    void pushInitialValues() override;
};
