#pragma once

// Compressor over the system dynamics processor, with a dry/wet mix. Attack 0.0001 … 0.2 s.

#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicsUnitWrapper.hpp"

#include <memory>

class SXCompressor : public SXDynamicsUnitWrapper {
    struct Key {};

  public:
    /// Fed by the input when one is given. The values are sent to the unit as given.
    static std::shared_ptr<SXCompressor> make(const std::shared_ptr<SXNode> &input = nullptr,
                                              double threshold = -20, double headRoom = 5,
                                              double attackDuration = 0.001, double releaseDuration = 0.05,
                                              double masterGain = 0);
    SXCompressor(Key, const std::shared_ptr<SXNode> &input, double threshold, double headRoom,
                 double attackDuration, double releaseDuration, double masterGain);

    /// dB, −40 … 20.
    double threshold() const { return threshold_; }
    void setThreshold(double value);
    /// dB, 0.1 … 40.
    double headRoom() const { return headRoom_; }
    void setHeadRoom(double value);

  private:
    double threshold_, headRoom_;
};
