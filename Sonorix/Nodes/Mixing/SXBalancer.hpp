#pragma once

// Rescales a signal so that its power follows a second signal's, the comparator: the output
// has the input's waveform and the comparator's loudness. The input arrives on bus 0, the
// comparator on bus 1. No parameters; stopped, the input passes.

#include "Sonorix/Core/BufferedBus.hpp"
#include "Sonorix/Core/SXAudioUnit.hpp"
#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Core/SXDSPKernel.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <atomic>
#include <memory>

struct sp_bal;

/// One balance module stepped channel by channel, so its power estimates follow the channels
/// together.
class SXBalancerDSPKernel final : public SXModuleKernel, public SXBuffered {
  public:
    ~SXBalancerDSPKernel() override;
    void init(int32_t channelCount, double sampleRate) override;
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;
    void startRamp(uint64_t, float, uint32_t) noexcept override {}

    AudioBufferList *compBufferListPtr = nullptr;
    std::atomic<bool> started{true};

  private:
    sp_bal *bal_ = nullptr;
};

class SXBalancerAudioUnit final : public SXAudioUnit {
  public:
    void createParameters() override;
    /// Refuses (−10875) an output, or a comparator, of another channel count than the input.
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;
    bool canProcessInPlace() const override { return true; }

    void start() override { kernel_.started = true; }
    void stop() override { kernel_.started = false; }
    bool isPlaying() const override { return kernel_.started; }
    bool isSetUp() const override { return true; }

  private:
    SXBalancerDSPKernel kernel_;
    BufferedInputBus inputBus_;
    BufferedInputBus comparatorBus_;
};

class SXBalancer final : public SXNode,
                         public SXToggleable,
                         public SXInput,
                         public SXComponent<SXBalancer, SXBalancerAudioUnit> {
    struct Key {
        explicit Key() = default;
    };

  public:
    static inline const AudioComponentDescription ComponentDescription = mixerDescription("blnc");

    /// The comparator is connected to bus 1, keeping the connections it already has.
    static std::shared_ptr<SXBalancer> make(std::shared_ptr<SXNode> input, std::shared_ptr<SXNode> comparator);
    explicit SXBalancer(Key) {}

    bool isStarted() const override { return internalAU && internalAU->isPlaying(); }
    void start() override;
    void stop() override;

    std::shared_ptr<SXBalancerAudioUnit> internalAU;
};
