#pragma once

// The decimation stage of the system distortion unit alone: a lower effective sample rate
// (decimation) and resolution (rounding); the unit's polynomial, ring-modulator and delay
// stages are muted.

#include "Sonorix/Nodes/Effects/Distortion/SXDistortionUnitNode.hpp"

#include <memory>

class SXDecimator : public SXDistortionUnitNode {
    struct Key {};

  public:
    /// Fed by the input when one is given. The values are sent to the unit as given.
    static std::shared_ptr<SXDecimator> make(const std::shared_ptr<SXNode> &input = nullptr,
                                             double decimation = 0.5, double rounding = 0, double mix = 1);
    SXDecimator(Key, double decimation, double rounding, double mix);

    /// 0 … 1, sent in percent.
    double decimation() const { return decimation_; }
    void setDecimation(double value);
    double rounding() const { return rounding_; }
    void setRounding(double value);
    /// The unit's final mix.
    double mix() const { return mix_; }
    void setMix(double value);

    void detach() override;

  protected:
    double toggledMix() const override { return mix_; }
    void setToggledMix(double mix) override { setMix(mix); }

  private:
    double decimation_, rounding_, mix_;
};
