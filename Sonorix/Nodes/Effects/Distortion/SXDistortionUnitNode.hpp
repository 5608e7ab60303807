#pragma once

// A node whose audio unit is the system distortion unit itself: the unit's final mix is the
// dry/wet control, and stopping sets it to 0 (the unit then passes its input unprocessed),
// remembering it for the next start.

#include "Platform/AVFoundation/AVAudioUnitEffect.hpp"
#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/Internals/AUWrapper.hpp"
#include "Sonorix/Nodes/Effects/SXMixToggle.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <memory>

class SXDistortionUnitNode : public SXNode, public SXMixToggle, public SXInput {
  public:
    static inline const AudioComponentDescription ComponentDescription =
        appleEffectDescription(fourCharCode("dist"));

    const AUWrapper &au() const { return au_; }

    /// Stops, then takes the unit out of the engine.
    void detach() override;

  protected:
    /// Makes the unit and attaches it to the manager's engine.
    explicit SXDistortionUnitNode(double lastKnownMix);
    /// Connects the input, when given, to the node's next free input bus.
    void connectInput(const std::shared_ptr<SXNode> &input);

    /// Limits the value to the range, writes it × scale to the unit and returns it.
    double send(AudioUnitParameterID parameter, double value, double minimum, double maximum,
                double scale) const;

  private:
    AUWrapper au_;
};
