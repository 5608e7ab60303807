#pragma once

// A unit that changes the pace of what passes through it: it pulls its input at its own pace
// (see AVAudioNode::pullsInputAtOwnPace), so what feeds it may feed nothing else.

#include "Platform/AVFoundation/AVAudioUnit.hpp"

class AVAudioUnitTimeEffect : public AVAudioUnit {
  public:
    using AVAudioUnit::AVAudioUnit;
    const char *className() const override { return "AVAudioUnitTimeEffect"; }
    /// Bypassed, the input passes unchanged at the engine's pace.
    bool bypass() const { return unitBypass(); }
    void setBypass(bool bypass) { setUnitBypass(bypass); }
};
