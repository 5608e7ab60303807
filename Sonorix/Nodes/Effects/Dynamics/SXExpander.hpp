#pragma once

// The expansion side of the system dynamics processor, with a dry/wet mix. The compression
// threshold and head room are never written and stay at the unit's own values. Attack
// 0.0001 … 0.2 s.

#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicsUnitWrapper.hpp"

#include <memory>

class SXExpander : public SXDynamicsUnitWrapper {
    struct Key {};

  public:
    /// Fed by the input when one is given. The five used values are sent to the unit as given;
    /// threshold, head room and the three amounts are ignored.
    static std::shared_ptr<SXExpander> make(const std::shared_ptr<SXNode> &input = nullptr,
                                            double threshold = -20, double headRoom = 5,
                                            double expansionRatio = 2, double expansionThreshold = 0,
                                            double attackDuration = 0.001, double releaseDuration = 0.05,
                                            double masterGain = 0, double compressionAmount = 0,
                                            double inputAmplitude = 0, double outputAmplitude = 0);
    SXExpander(Key, const std::shared_ptr<SXNode> &input, double expansionRatio, double expansionThreshold,
               double attackDuration, double releaseDuration, double masterGain);

    /// 1 … 50.
    double expansionRatio() const { return expansionRatio_; }
    void setExpansionRatio(double value);
    /// dB, −120 … 0, the unit's range for it.
    double expansionThreshold() const { return expansionThreshold_; }
    void setExpansionThreshold(double value);

  private:
    double expansionRatio_, expansionThreshold_;
};
