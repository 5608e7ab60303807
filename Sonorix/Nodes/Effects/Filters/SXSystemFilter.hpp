#pragma once

// What the four filters over the system filter units share: a cutoff at unit parameter 0 and
// a second value in dB (resonance or gain) at parameter 1, each limited by its setter and
// written to the unit even when unchanged, while the values given to `make` go unlimited.

#include "Sonorix/Nodes/Effects/Dynamics/SXSystemEffectWrapper.hpp"

#include <memory>
#include <utility>

class SXSystemFilter : public SXSystemEffectWrapper {
  public:
    /// Hz, as last stored.
    double cutoffFrequency() const { return cutoffFrequency_; }
    void setCutoffFrequency(double hertz)
    {
        cutoffFrequency_ = send(0, hertz, cutoffLimits_.first, cutoffLimits_.second);
    }

  protected:
    using Limits = std::pair<double, double>;
    SXSystemFilter(const AudioComponentDescription &description, const std::shared_ptr<SXNode> &input,
                   double cutoffFrequency, double second, Limits cutoffLimits, Limits secondLimits);

    double second() const { return second_; }
    void setSecond(double decibels)
    {
        second_ = send(1, decibels, secondLimits_.first, secondLimits_.second);
    }

  private:
    double cutoffFrequency_, second_;
    Limits cutoffLimits_, secondLimits_;
};
