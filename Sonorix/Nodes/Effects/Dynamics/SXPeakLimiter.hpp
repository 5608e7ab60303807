#pragma once

// Peak limiter over the system peak limiter, with a dry/wet mix.

#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXSystemEffectWrapper.hpp"

#include <memory>

class SXPeakLimiter : public SXSystemEffectWrapper {
    struct Key {};

  public:
    static inline const AudioComponentDescription ComponentDescription =
        appleEffectDescription(fourCharCode("lmtr"));

    /// Fed by the input when one is given. The values are sent to the unit as given.
    static std::shared_ptr<SXPeakLimiter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                               double attackDuration = 0.012, double decayDuration = 0.024,
                                               double preGain = 0);
    SXPeakLimiter(Key, const std::shared_ptr<SXNode> &input, double attackDuration, double decayDuration,
                  double preGain);

    /// Seconds, 0.001 … 0.03.
    double attackDuration() const { return attackDuration_; }
    void setAttackDuration(double value);
    /// Seconds, 0.001 … 0.06.
    double decayDuration() const { return decayDuration_; }
    void setDecayDuration(double value);
    /// dB, −40 … 40.
    double preGain() const { return preGain_; }
    void setPreGain(double value);

  private:
    double attackDuration_, decayDuration_, preGain_;
};
