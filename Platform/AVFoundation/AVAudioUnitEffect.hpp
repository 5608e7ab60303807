#pragma once

// An effect node: an audio unit with input that can be bypassed.

#include "Platform/AVFoundation/AVAudioUnit.hpp"

class AVAudioUnitEffect : public AVAudioUnit {
  public:
    using AVAudioUnit::AVAudioUnit;
    /// The effect registered under the description, made at once (the system's own effects are
    /// always registered); throws the registry's NSError when there is none.
    static std::shared_ptr<AVAudioUnitEffect> make(const AudioComponentDescription &description);
    const char *className() const override { return "AVAudioUnitEffect"; }
    /// The unit's shouldBypassEffect; false for a unit outside the component registry.
    bool bypass() const { return unitBypass(); }
    void setBypass(bool bypass) { setUnitBypass(bypass); }
};

/// The render unit around the unit registered under the description, made at once; throws
/// the registry's NSError when there is none.
std::shared_ptr<AURenderUnit> AVAudioUnitMakeRenderUnit(const AudioComponentDescription &description);

/// The system unit of a node made by AVAudioUnitMakeRenderUnit, as its own class.
template <class Unit> std::shared_ptr<Unit> AVAudioUnitSystemUnit(const AVAudioUnit &node)
{
    return std::dynamic_pointer_cast<Unit>(node.audioUnit());
}
