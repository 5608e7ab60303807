#pragma once

// The system distortion unit in the node graph: a short delay with decay, decimation with
// rounding, a polynomial shaper, a ring modulator, soft clipping and a final dry/wet mix.
// Fractions are sent to the unit in percent.

#include "Sonorix/Nodes/Effects/Distortion/SXDistortionUnitNode.hpp"

#include <array>
#include <memory>

class SXDistortion : public SXDistortionUnitNode {
    struct Key {};

  public:
    /// The unit's parameter identifiers, in declaration order.
    enum class Parameter : AudioUnitParameterID {
        delay = 0,
        decay = 1,
        delayMix = 2,
        decimation = 3,
        rounding = 4,
        decimationMix = 5,
        linearTerm = 6,
        squaredTerm = 7,
        cubicTerm = 8,
        polynomialMix = 9,
        ringModFreq1 = 10,
        ringModFreq2 = 11,
        ringModBalance = 12,
        ringModMix = 13,
        softClipGain = 14,
        finalMix = 15,
    };
    using Values = std::array<double, 16>;
    /// The starting values, also the defaults of make().
    static constexpr Values kInitialValues{0.1, 1.0, 0.5, 0.5, 0.0, 0.5, 0.5, 0.5,
                                           0.5, 0.5, 100, 100, 0.5, 0.0, -6,  0.5};

    /// Fed by the input when one is given. The values are sent to the unit as given, in
    /// identifier order.
    static std::shared_ptr<SXDistortion> make(const std::shared_ptr<SXNode> &input = nullptr,
                                              const Values &values = kInitialValues);
    /// make() with each value by name, as the framework's host passes them.
    static std::shared_ptr<SXDistortion> make(const std::shared_ptr<SXNode> &input, double delay,
                                              double decay, double delayMix, double decimation,
                                              double rounding, double decimationMix, double linearTerm,
                                              double squaredTerm, double cubicTerm, double polynomialMix,
                                              double ringModFreq1, double ringModFreq2, double ringModBalance,
                                              double ringModMix, double softClipGain, double finalMix);
    SXDistortion(Key, const Values &values);

    double delay() const { return value(Parameter::delay); }
    void setDelay(double value) { set(Parameter::delay, value); }
    double decay() const { return value(Parameter::decay); }
    void setDecay(double value) { set(Parameter::decay, value); }
    double delayMix() const { return value(Parameter::delayMix); }
    void setDelayMix(double value) { set(Parameter::delayMix, value); }
    double decimation() const { return value(Parameter::decimation); }
    void setDecimation(double value) { set(Parameter::decimation, value); }
    double rounding() const { return value(Parameter::rounding); }
    void setRounding(double value) { set(Parameter::rounding, value); }
    double decimationMix() const { return value(Parameter::decimationMix); }
    void setDecimationMix(double value) { set(Parameter::decimationMix, value); }
    double linearTerm() const { return value(Parameter::linearTerm); }
    void setLinearTerm(double value) { set(Parameter::linearTerm, value); }
    double squaredTerm() const { return value(Parameter::squaredTerm); }
    void setSquaredTerm(double value) { set(Parameter::squaredTerm, value); }
    double cubicTerm() const { return value(Parameter::cubicTerm); }
    void setCubicTerm(double value) { set(Parameter::cubicTerm, value); }
    double polynomialMix() const { return value(Parameter::polynomialMix); }
    void setPolynomialMix(double value) { set(Parameter::polynomialMix, value); }
    double ringModFreq1() const { return value(Parameter::ringModFreq1); }
    void setRingModFreq1(double value) { set(Parameter::ringModFreq1, value); }
    double ringModFreq2() const { return value(Parameter::ringModFreq2); }
    void setRingModFreq2(double value) { set(Parameter::ringModFreq2, value); }
    double ringModBalance() const { return value(Parameter::ringModBalance); }
    void setRingModBalance(double value) { set(Parameter::ringModBalance, value); }
    double ringModMix() const { return value(Parameter::ringModMix); }
    void setRingModMix(double value) { set(Parameter::ringModMix, value); }
    double softClipGain() const { return value(Parameter::softClipGain); }
    void setSoftClipGain(double value) { set(Parameter::softClipGain, value); }
    double finalMix() const { return value(Parameter::finalMix); }
    void setFinalMix(double value) { set(Parameter::finalMix, value); }

    /// Sets delay, decay, delay mix, the three terms, polynomial mix, soft-clip gain and final mix.
    void presetInfiniteDistortionWall();
    /// Logs the values the preset sets as the text of a new preset.
    void printCurrentValuesAsPreset() const;

  protected:
    double toggledMix() const override { return finalMix(); }
    void setToggledMix(double mix) override { setFinalMix(mix); }

  private:
    double value(Parameter parameter) const { return values_[std::size_t(parameter)]; }
    void set(Parameter parameter, double value);
    Values values_;
};
