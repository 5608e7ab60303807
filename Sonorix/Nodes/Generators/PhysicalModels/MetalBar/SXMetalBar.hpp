/*
 * Layers a metal bar as node, audio unit and kernel around one parameter table. The node's
 * accessors use the table's addresses, the unit publishes the table and builds the kernel, and the
 * kernel copies the current values into the bar. A strike is only noted when triggered and reaches
 * the bar with a computed sample.
 */
#pragma once

// A struck metal bar: a stiff bar with clamped, pivoting or free ends, heard through a pickup
// that scans along it. A fresh bar strikes itself once; `trigger()` strikes it again.

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/SXPhysicalModel.hpp"
#include "Sonorix/Nodes/Generators/SXGeneratorDSP.hpp"

// Forward-declared, so users of this header do not need the DSP library's own.
struct sp_bar;

// Each row gives identifier, description, address, minimum, maximum, default and unit. The address
// equals the row's index and the matching `Address` value; the range constants and accessors of
// `SXMetalBar` use the same numbers, so reordering rows means changing them all.
inline constexpr std::array<SXParameterInfo, 7> SXMetalBarParameters{{
    {"leftBoundaryCondition", "Boundary condition at left end of bar. 1 = clamped, 2 = pivoting, 3 = free", 0,
     1.0, 3.0, 1.0, AudioUnitParameterUnit::Hertz},
    {"rightBoundaryCondition", "Boundary condition at right end of bar. 1 = clamped, 2 = pivoting, 3 = free", 1,
     1.0, 3.0, 1.0, AudioUnitParameterUnit::Hertz},
    {"decayDuration", "30db decay time (in seconds).", 2, 0.0, 10.0, 3.0, AudioUnitParameterUnit::Hertz},
    {"scanSpeed", "Speed of scanning the output location.", 3, 0.0, 100.0, 0.25, AudioUnitParameterUnit::Hertz},
    {"position", "Position along bar that strike occurs.", 4, 0.0, 1.0, 0.2, AudioUnitParameterUnit::Generic},
    {"strikeVelocity", "Normalized strike velocity", 5, 0.0, 1000.0, 500.0, AudioUnitParameterUnit::Generic},
    {"strikeWidth", "Spatial width of strike.", 6, 0.0, 1.0, 0.05, AudioUnitParameterUnit::Generic},
}};

class SXMetalBarDSP final : public SXGeneratorDSP<SXMetalBarDSP, 7> {
  public:
    // The first seven follow the rows of the table. `rampDuration` comes out as 7, one past its
    // last row, so it must not be used as an index into the table.
    enum Address : AUParameterAddress {
        leftBoundaryCondition = 0,
        rightBoundaryCondition,
        decayDuration,
        scanSpeed,
        position,
        strikeVelocity,
        strikeWidth,
        rampDuration
    };

    SXMetalBarDSP() noexcept : SXGeneratorDSP(SXMetalBarParameters, true, false) {}
    ~SXMetalBarDSP() override;

    /// A fresh bar, stiffness 3 and high-frequency loss 0.0001 whatever the node was given.
    void init(int32_t channelCount, double rate) override;
    void deinit() override;
    // Does not touch the bar: the strike is left pending, and `computeSample` takes it.
    void trigger() override { strike_.set(); }

    // Needs a live bar, since it writes through `bar_` without a check; `init` therefore calls it
    // last.
    void applyParameters() noexcept;
    float computeSample() noexcept;

  private:
    // Owned by the kernel: null until `init` has created it and again after `deinit`.
    sp_bar *bar_ = nullptr;
    SXPendingTrigger strike_;
};

std::unique_ptr<SXDSPBase> createMetalBarDSP(int32_t channelCount, double sampleRate);

class SXMetalBarAudioUnit final : public SXGeneratorKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXMetalBarParameters; }

  protected:
    // Rate and channel count swap places on the way to the factory; both are numbers, so a mix-up
    // would still compile.
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createMetalBarDSP(int32_t(channelCount), sampleRate);
    }
};

class SXMetalBar final : public SXTriggeredNode<SXMetalBar, SXMetalBarAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("mbar");
    // Read from the table, so a limit changed there is followed here.
    static constexpr auto leftBoundaryConditionRange = SXMetalBarParameters[0].range();
    static constexpr auto rightBoundaryConditionRange = SXMetalBarParameters[1].range();
    static constexpr auto decayDurationRange = SXMetalBarParameters[2].range();
    static constexpr auto scanSpeedRange = SXMetalBarParameters[3].range();
    static constexpr auto positionRange = SXMetalBarParameters[4].range();
    static constexpr auto strikeVelocityRange = SXMetalBarParameters[5].range();
    static constexpr auto strikeWidthRange = SXMetalBarParameters[6].range();
    // These defaults are written out by hand and repeat the table's default column; a change has
    // to be made in both places for `make` and the table to agree.
    static constexpr double defaultLeftBoundaryCondition = 1.0;
    static constexpr double defaultRightBoundaryCondition = 1.0;
    static constexpr double defaultDecayDuration = 3.0;
    static constexpr double defaultScanSpeed = 0.25;
    static constexpr double defaultPosition = 0.2;
    static constexpr double defaultStrikeVelocity = 500.0;
    static constexpr double defaultStrikeWidth = 0.05;
    static constexpr double defaultStiffness = 3.0;
    static constexpr double defaultHighFrequencyDamping = 0.001;

    /// `stiffness` and `highFrequencyDamping` are accepted for callers' sake; the bar is
    /// always built with stiffness 3 and loss 0.0001.
    static std::shared_ptr<SXMetalBar>
    make(double leftBoundaryCondition = defaultLeftBoundaryCondition,
         double rightBoundaryCondition = defaultRightBoundaryCondition, double decayDuration = defaultDecayDuration,
         double scanSpeed = defaultScanSpeed, double position = defaultPosition,
         double strikeVelocity = defaultStrikeVelocity, double strikeWidth = defaultStrikeWidth,
         double /*stiffness*/ = defaultStiffness, double /*highFrequencyDamping*/ = defaultHighFrequencyDamping)
    {
        // The order must be that of the addresses: the third value, the decay of 3 seconds,
        // belongs to address 2.
        return create(nullptr, {leftBoundaryCondition, rightBoundaryCondition, decayDuration, scanSpeed, position,
                                strikeVelocity, strikeWidth});
    }
    explicit SXMetalBar(Key key) : SXTriggeredNode(key, SXMetalBarParameters) {}

    // The accessors below pass bare addresses, so each number has to match its row: 0 is the left
    // end, 6 the strike width.
    double leftBoundaryCondition() const { return value(0); }
    void setLeftBoundaryCondition(double condition) { setValue(0, condition); }
    double rightBoundaryCondition() const { return value(1); }
    void setRightBoundaryCondition(double condition) { setValue(1, condition); }
    double decayDuration() const { return value(2); }
    // The time for a fall of 30 dB, not 60: with 3 seconds, a steady decay is 60 dB down after
    // about 6.
    void setDecayDuration(double seconds) { setValue(2, seconds); }
    double scanSpeed() const { return value(3); }
    void setScanSpeed(double hertz) { setValue(3, hertz); }
    double position() const { return value(4); }
    void setPosition(double position) { setValue(4, position); }
    double strikeVelocity() const { return value(5); }
    // The scale runs from 0 to 1000 with 500 as default, so a MIDI velocity of 0 to 127 has to be
    // scaled first.
    void setStrikeVelocity(double velocity) { setValue(5, velocity); }
    double strikeWidth() const { return value(6); }
    void setStrikeWidth(double width) { setValue(6, width); }
};
