#pragma once

// A stereo gain stage: separate left and right gains (one overall gain with a decibel view),
// a stereo flip and a mix to mono. Gain changes through the tree land at once; scheduled
// ramps are shaped by a taper, a skew and an offset. Values that are not finite are ignored.

#include "Sonorix/Core/ParameterRamper.hpp"
#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Core/SXKernelParameter.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"
#include "Sonorix/Sequencing/SXParameterAutomation.hpp"

#include <array>
#include <atomic>
#include <optional>
#include <utility>

inline constexpr std::array<SXParameterInfo, 7> SXFaderParameters{{
    {"leftGain", "Left Gain", 0, 0.0, 4.0, 1.0, AudioUnitParameterUnit::LinearGain},
    {"rightGain", "Right Gain", 1, 0.0, 4.0, 1.0, AudioUnitParameterUnit::LinearGain},
    {"taper", "Taper", 2, 0.1, 10.0, 1.0, AudioUnitParameterUnit::Generic},
    {"skew", "Skew", 3, 0.0, 1.0, 0.0, AudioUnitParameterUnit::Generic},
    {"offset", "Offset", 4, 0.0, 1000000000.0, 0.0, AudioUnitParameterUnit::Generic},
    {"flipStereo", "Flip Stereo", 5, 0.0, 1.0, 0.0, AudioUnitParameterUnit::Boolean},
    {"mixToMono", "Mix To Mono", 6, 0.0, 1.0, 0.0, AudioUnitParameterUnit::Boolean},
}};

class SXFaderDSP final : public SXDSPBase {
  public:
    enum Address : AUParameterAddress { leftGain = 0, rightGain, taper, skew, offset, flipStereo, mixToMono };

    /// A gain set here lands at the next frame the render thread renders, without a ramp.
    void setParameter(uint64_t address, float value, bool immediate) override;
    float getParameter(uint64_t address) override;
    /// Scheduled gain ramps, shaped by the taper, skew and offset in force.
    void startRamp(uint64_t address, float value, uint32_t duration) noexcept override;
    /// Stopped, the input is copied and the gains hold where they are.
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

  private:
    /// Render thread: gains set since the last look jump to their new values.
    void takeUpSets() noexcept;
    void setShape(uint64_t address, float value) noexcept;

    ParameterRamper left_{1.0f};
    ParameterRamper right_{1.0f};
    std::atomic<bool> flip_{false};
    std::atomic<bool> mono_{false};
};

std::unique_ptr<SXDSPBase> createFaderDSP(int32_t channelCount, double sampleRate);

class SXFaderAudioUnit final : public SXKernelAudioUnit {
  public:
    SXFaderAudioUnit();
    double taper = 1.0;
    double skew = 0.0;
    double offset = 0.0;
    double leftGain = 1.0;
    double rightGain = 1.0;
    bool flipStereo = false;
    bool mixToMono = false;

    /// The gains' range is the fader's `gainRange` when the unit was made.
    std::span<const SXParameterInfo> parameterTable() const override { return table_; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createFaderDSP(int32_t(channelCount), sampleRate);
    }

  private:
    std::array<SXParameterInfo, 7> table_;
};

class SXFader final : public SXKernelBackedNode<SXFader, SXFaderAudioUnit>, public SXAutomatable {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("fder");
    /// The gains' limits of the units made from now on.
    static inline std::pair<double, double> gainRange{0.0, 4.0};

    /// Both channel gains and `gain` take the gain.
    static std::shared_ptr<SXFader> make(std::shared_ptr<SXNode> input = nullptr, double gain = 1.0,
                                         double taper = 1.0, double skew = 0.0, double offset = 0.0);
    explicit SXFader(Key key) : SXKernelBackedNode(key, SXFaderParameters) {}
    ~SXFader() override;

    double gain() const { return gain_; }
    /// Sets both channel gains (their own properties keep their values).
    void setGain(double gain);
    /// 20·log10(gain).
    double dB() const;
    void setDB(double decibels);
    double leftGain() const { return value(0); }
    void setLeftGain(double gain) { send(0, gain); }
    double rightGain() const { return value(1); }
    void setRightGain(double gain) { send(1, gain); }
    double taper() const { return value(2); }
    void setTaper(double taper) { send(2, taper); }
    double skew() const { return value(3); }
    void setSkew(double skew) { send(3, skew); }
    /// Samples.
    double offset() const { return value(4); }
    void setOffset(double offset) { send(4, offset); }
    bool flipStereo() const { return value(5) != 0.0; }
    void setFlipStereo(bool flip) { send(5, flip ? 1.0 : 0.0); }
    bool mixToMono() const { return value(6) != 0.0; }
    void setMixToMono(bool mono) { send(6, mono ? 1.0 : 0.0); }

    /// Through the unit's bypass.
    void start() override;
    void stop() override;

    /// Gain points for both channels, played once the automation is started; absent before
    /// the unit arrived and after `detach()`.
    std::shared_ptr<SXParameterAutomation> parameterAutomation() const override { return parameterAutomation_; }
    void startAutomation(const std::optional<AVAudioTime> &at, const std::optional<AVAudioTime> &duration) override;
    void stopAutomation() override;
    /// A gain ramp of both channels to `value` at a sample time of the automation's timeline;
    /// a taper, skew and offset given land at the same time, before the gains.
    void addAutomationPoint(double value, std::int64_t sampleTime, std::int64_t anchorTime,
                            std::uint32_t rampDuration, std::optional<double> taper = std::nullopt,
                            std::optional<double> skew = std::nullopt,
                            std::optional<std::uint32_t> offset = std::nullopt);
    /// Also releases the automation.
    void detach() override;

  private:
    /// Every set is sent, changed or not.
    void send(std::size_t index, double value);
    double gain_ = 1.0;
    std::shared_ptr<SXParameterAutomation> parameterAutomation_;
};
