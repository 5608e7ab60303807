#pragma once

// Audio units of the component registry as engine nodes: an adapter that lets the engine's
// unit node drive an AUAudioUnit (bus formats from the connections, render resources, the
// host render block).

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Platform/AudioToolbox/AURenderUnit.hpp"
#include "Platform/Foundation/NSPredicate.hpp"

#include <memory>
#include <string>
#include <vector>

inline const std::string AVAudioUnitTypeEffect = "Effect";
inline const std::string AVAudioUnitTypeMusicEffect = "Music Effect";
inline const std::string AVAudioUnitTypeMusicDevice = "Music Device";
inline const std::string AVAudioUnitTypeMIDIProcessor = "MIDI Processor";
inline const std::string AVAudioUnitTypeOutput = "Output";
inline const std::string AVAudioUnitTypeGenerator = "Generator";
inline const std::string AVAudioUnitTypeMixer = "Mixer";
inline const std::string AVAudioUnitTypeFormatConverter = "Format Converter";

/// One installed component as hosts browse them.
class AVAudioUnitComponent {
  public:
    AVAudioUnitComponent(std::string name, AudioComponentDescription description, std::uint32_t version);
    const std::string &name() const noexcept { return name_; }
    /// The readable name of the component type ("Effect", "Music Device", …).
    const std::string &typeName() const noexcept { return typeName_; }
    const AudioComponentDescription &audioComponentDescription() const noexcept { return description_; }
    std::uint32_t version() const noexcept { return version_; }
    friend bool operator==(const AVAudioUnitComponent &, const AVAudioUnitComponent &) = default;

  private:
    std::string name_;
    std::string typeName_;
    AudioComponentDescription description_;
    std::uint32_t version_ = 0;
};

/// The readable name of a component type; "Other" for types without one.
const std::string &AVAudioUnitTypeName(OSType componentType);

class AVAudioUnitComponentManager {
  public:
    static AVAudioUnitComponentManager &shared();
    /// One component per registration, in registration order, that the predicate accepts.
    /// Understands "typeName CONTAINS '…'" and "typeName == '…'"; any other form raises
    /// NSInvalidArgumentException.
    std::vector<AVAudioUnitComponent> componentsMatchingPredicate(const NSPredicate &predicate) const;
};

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
    void setRenderingOffline(bool offline) noexcept override { unit_->setRenderingOffline(offline); }
    AURenderBlock renderBlock() override { return unit_->renderBlock(); }
    void reset() override { unit_->reset(); }
    bool rendersEveryCycle() const override { return unit_->rendersEveryCycle(); }
    void resumeAfterSkippedCycles() noexcept override { unit_->resumeAfterSkippedCycles(); }
    bool pullsInputAtOwnPace() const override { return unit_->pullsInputAtOwnPace(); }

  private:
    std::shared_ptr<AUAudioUnit> unit_;
};
