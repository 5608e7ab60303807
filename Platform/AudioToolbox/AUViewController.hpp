#pragma once

// An audio unit's view controller, and the interface through which a host asks an extension's
// principal class for its unit.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Platform/UIKit/UIViewController.hpp"

#include <memory>

class AUViewController : public UIViewController {};

class AUAudioUnitFactory {
  public:
    virtual ~AUAudioUnitFactory() = default;
    /// Throws NSError when the unit cannot be made.
    virtual std::shared_ptr<AUAudioUnit> createAudioUnit(const AudioComponentDescription &description) = 0;
};
