#pragma once

// Moves a stereo signal between left and right, driven by a low-frequency oscillator that
// reads the node's waveform table: pan = (2·lfo − 1)·depth through the equal-power law. With
// a table in 0 … 1 and depth 1 the pan sweeps −1 … 1 once a period. Values are not clamped;
// values that are not finite are ignored.

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Internals/SXTable.hpp"
#include "Sonorix/Nodes/Generators/SXGeneratorDSP.hpp"
#include "Sonorix/Nodes/Generators/SXGeneratorNode.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

struct sp_osc;
struct sp_panst;

inline constexpr std::array<SXParameterInfo, 2> SXAutoPannerParameters{{
    {"frequency", "Frequency (Hz)", 0, 0.0, 100.0, 10.0, AudioUnitParameterUnit::Hertz},
    {"depth", "Depth", 1, 0.0, 1.0, 1.0, AudioUnitParameterUnit::Generic},
}};

class SXAutoPannerDSP final : public SXEffectDSP<SXAutoPannerDSP, 2> {
  public:
    enum Address : AUParameterAddress { frequency = 0, depth = 1, rampDuration = 2 };

    SXAutoPannerDSP() : SXEffectDSP(SXAutoPannerParameters, false) {}
    ~SXAutoPannerDSP() override;

    /// A fresh oscillator over the table there is; the table's phase follows the new rate.
    void init(int32_t channelCount, double rate) override;
    void deinit() override;
    void setParameter(uint64_t address, float value, bool immediate) override;
    /// A zeroed table of `size` points; indices past it are ignored.
    void setupWaveform(uint32_t size) override;
    void setWaveformValue(uint32_t index, float value) override { table_.set(index, value); }

    void applyParameters() noexcept;
    /// The pair through the panner; channels after it pass. Fewer than two pass whole.
    void processFrame(uint32_t frame) noexcept;

  private:
    sp_osc *osc_ = nullptr;
    sp_panst *panner_ = nullptr;
    SXKernelTable table_;
    int32_t tableSize_ = 4096;
};

std::unique_ptr<SXDSPBase> createAutoPannerDSP(int32_t channelCount, double sampleRate);

class SXAutoPannerAudioUnit final : public SXKernelAudioUnit {
  public:
    double frequency = 10.0;
    double depth = 1.0;
    std::span<const SXParameterInfo> parameterTable() const override { return SXAutoPannerParameters; }
    /// Refuses a stream of fewer than two channels, as the panner does.
    void allocateRenderResources() override;

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createAutoPannerDSP(int32_t(channelCount), sampleRate);
    }
};

class SXAutoPanner final : public SXKernelBackedNode<SXAutoPanner, SXAutoPannerAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("apan");

    static std::shared_ptr<SXAutoPanner>
    make(std::shared_ptr<SXNode> input = nullptr, double frequency = 10.0, double depth = 1.0,
         std::shared_ptr<SXTable> waveform = std::make_shared<SXTable>(SXTableType::positiveSine))
    {
        auto node = create(input, {frequency, depth}, waveformUpload(waveform));
        node->waveform_ = std::move(waveform);
        return node;
    }
    explicit SXAutoPanner(Key key) : SXKernelBackedNode(key, SXAutoPannerParameters) {}

    const std::shared_ptr<SXTable> &waveform() const { return waveform_; }
    double frequency() const { return value(0); }
    void setFrequency(double hertz) { setValue(0, hertz); }
    double depth() const { return value(1); }
    void setDepth(double depth) { setValue(1, depth); }

  private:
    std::shared_ptr<SXTable> waveform_;
};
