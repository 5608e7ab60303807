#pragma once

// What the nodes over the system dynamics processor share: attack, release and master gain
// (parameters 4, 5 and 6) and the unit's read-outs.

#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXSystemEffectWrapper.hpp"

class SXDynamicsUnitWrapper : public SXSystemEffectWrapper {
  public:
    static inline const AudioComponentDescription ComponentDescription =
        appleEffectDescription(fourCharCode("dcmp"));

    /// Seconds, within the node's attack range.
    double attackDuration() const { return attackDuration_; }
    void setAttackDuration(double value);
    /// Seconds, 0.01 … 3.
    double releaseDuration() const { return releaseDuration_; }
    void setReleaseDuration(double value);
    /// dB, −40 … 40.
    double masterGain() const { return masterGain_; }
    void setMasterGain(double value);

    /// Read from the unit at every call; 0 before audio has passed.
    double compressionAmount() const { return readOut(1000); }
    double inputAmplitude() const { return readOut(2000); }
    double outputAmplitude() const { return readOut(3000); }

  protected:
    struct AttackRange {
        double minimum, maximum;
    };
    SXDynamicsUnitWrapper(const std::shared_ptr<SXNode> &input, InputMixerOnDetach inputMixerOnDetach,
                          AttackRange attackRange, double attackDuration, double releaseDuration,
                          double masterGain);
    /// Writes attack, release and master gain as stored, in that order.
    void sendTimesAndGain() const;

  private:
    AttackRange attackRange_;
    double attackDuration_, releaseDuration_, masterGain_;
};
