#pragma once

// Audio units of the component registry as engine nodes: an adapter that lets the engine's
// unit node drive an AUAudioUnit (bus formats from the connections, render resources, the
// host render block).

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Platform/AudioToolbox/AURenderUnit.hpp"

#include <memory>

class AUAudioUnitRenderUnit : public AURenderUnit {
  public:
    explicit AUAudioUnitRenderUnit(std::shared_ptr<AUAudioUnit> unit) : unit_(std::move(unit)) {}

    const std::shared_ptr<AUAudioUnit> &audioUnit() const noexcept { return unit_; }

    std::optional<std::string> audioUnitName() const override { return unit_->audioUnitName(); }
    std::uint32_t inputBusCount() const override;
    /// Gives input bus 0 and output bus 0 the connections' formats and allocates the unit;
    /// a unit already allocated in those formats is left as it is.
    void allocateRenderResources(const std::optional<AVAudioFormat> &inputFormat,
                                 const AVAudioFormat &outputFormat,
                                 AUAudioFrameCount maximumFramesToRender) override;
    void deallocateRenderResources() override;
    AURenderBlock renderBlock() override { return unit_->renderBlock(); }
    void reset() override { unit_->reset(); }
    bool rendersEveryCycle() const override { return unit_->rendersEveryCycle(); }
    void resumeAfterSkippedCycles() noexcept override { unit_->resumeAfterSkippedCycles(); }

  private:
    std::shared_ptr<AUAudioUnit> unit_;
};
