#pragma once

// The whole system dynamics processor, compression and expansion, with a dry/wet mix.
// Attack 0.001 … 0.3 s.

#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicsUnitWrapper.hpp"

#include <memory>

class SXDynamicsProcessor : public SXDynamicsUnitWrapper {
    struct Key {};

  public:
    /// Fed by the input when one is given. The values are sent to the unit as given; the three
    /// amounts are read-outs of the unit and ignored here.
    static std::shared_ptr<SXDynamicsProcessor>
    make(const std::shared_ptr<SXNode> &input = nullptr, double threshold = -20, double headRoom = 5,
         double expansionRatio = 2, double expansionThreshold = 0, double attackDuration = 0.001,
         double releaseDuration = 0.05, double masterGain = 0, double compressionAmount = 0,
         double inputAmplitude = 0, double outputAmplitude = 0);
    SXDynamicsProcessor(Key, const std::shared_ptr<SXNode> &input, double threshold, double headRoom,
                        double expansionRatio, double expansionThreshold, double attackDuration,
                        double releaseDuration, double masterGain);

    /// dB, −100 … 20.
    double threshold() const { return threshold_; }
    void setThreshold(double value);
    /// dB, 0.1 … 40.
    double headRoom() const { return headRoom_; }
    void setHeadRoom(double value);
    /// 1 … 50.
    double expansionRatio() const { return expansionRatio_; }
    void setExpansionRatio(double value);
    /// dB, −120 … 0.
    double expansionThreshold() const { return expansionThreshold_; }
    void setExpansionThreshold(double value);

  private:
    double threshold_, headRoom_, expansionRatio_, expansionThreshold_;
};
