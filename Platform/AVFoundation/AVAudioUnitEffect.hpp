#pragma once

// An effect node: an audio unit with input that can be bypassed.

#include "Platform/AVFoundation/AVAudioUnit.hpp"

class AVAudioUnitEffect : public AVAudioUnit {
  public:
    using AVAudioUnit::AVAudioUnit;
    const char *className() const override { return "AVAudioUnitEffect"; }
    /// The unit's shouldBypassEffect; false for a unit outside the component registry.
    bool bypass() const;
    void setBypass(bool bypass);
};
