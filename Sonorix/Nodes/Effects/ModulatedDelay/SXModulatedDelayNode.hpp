/*
 * Keeps the four values of a delay effect on the node and passes them to its unit. A derived
 * node's factory constructs the node with the values and then calls setUp, which creates the unit,
 * fetches the parameter handles and pushes the values down. After that, the setters hand the
 * stored field, the new value, the handle and the address to the base's update.
 */
#pragma once

// What the chorus and flanger nodes share: frequency, depth, feedback and mix, sent to the
// modulated delay kernel by the same addresses.

#include "Sonorix/Nodes/Effects/ModulatedDelay/SXModulatedDelayDSP.hpp"
#include "Sonorix/Nodes/Effects/SXEffectNode.hpp"

#include <memory>

template <class Node, class Unit> class SXModulatedDelayNode : public SXEffectNode<Node, Unit> {
    using Base = SXEffectNode<Node, Unit>;

  public:
    /// Hz.
    double frequency() const noexcept { return frequency_; }
    void setFrequency(double value)
    {
        this->update(frequency_, value, frequencyParameter, SXModulatedDelayDSP::frequencyAddress);
    }
    /// 0 … 1.
    double depth() const noexcept { return depth_; }
    void setDepth(double value) { this->update(depth_, value, depthParameter, SXModulatedDelayDSP::depthAddress); }
    double feedback() const noexcept { return feedback_; }
    void setFeedback(double value)
    {
        this->update(feedback_, value, feedbackParameter, SXModulatedDelayDSP::feedbackAddress);
    }
    /// The wet share, 0 … 1.
    double dryWetMix() const noexcept { return dryWetMix_; }
    void setDryWetMix(double value)
    {
        this->update(dryWetMix_, value, dryWetMixParameter, SXModulatedDelayDSP::dryWetMixAddress);
    }

    // Null until setUp finds the tree, and still null afterwards when there is none.
    std::shared_ptr<AUParameter> frequencyParameter;
    std::shared_ptr<AUParameter> depthParameter;
    std::shared_ptr<AUParameter> feedbackParameter;
    std::shared_ptr<AUParameter> dryWetMixParameter;

  protected:
    // Just stores the values: they are not checked against the ranges here and reach the kernel in
    // setUp.
    SXModulatedDelayNode(double frequency, double depth, double feedback, double dryWetMix)
        : frequency_(frequency), depth_(depth), feedback_(feedback), dryWetMix_(dryWetMix)
    {
    }

    /// Instantiates the unit, looks up the four handles and sends the node's values at once.
    /// The tree, or null when there is none (logged).
    static std::shared_ptr<AUParameterTree> setUp(const std::shared_ptr<Node> &node,
                                                  const std::shared_ptr<SXNode> &input)
    {
        // Comes first, as the tree and internalAU used below belong to the unit.
        Base::instantiate(node, input);
        auto tree = node->parameterTreeOrLog();
        if (!tree) {
            return nullptr;
        }
        // The keys have to match the first column of the parameter tables.
        node->frequencyParameter = parameterForKey(*tree, "frequency");
        node->depthParameter = parameterForKey(*tree, "depth");
        node->feedbackParameter = parameterForKey(*tree, "feedback");
        node->dryWetMixParameter = parameterForKey(*tree, "dryWetMix");
        auto &unit = *node->internalAU;
        // Sent immediately so that the sound starts at the node's values: a depth of 0.25 would
        // otherwise have to ramp up from the kernel's 0.
        unit.setParameterImmediatelyWithAddress(SXModulatedDelayDSP::frequencyAddress, float(node->frequency_));
        unit.setParameterImmediatelyWithAddress(SXModulatedDelayDSP::depthAddress, float(node->depth_));
        unit.setParameterImmediatelyWithAddress(SXModulatedDelayDSP::feedbackAddress, float(node->feedback_));
        unit.setParameterImmediatelyWithAddress(SXModulatedDelayDSP::dryWetMixAddress, float(node->dryWetMix_));
        // Returned so that a derived node can look up further parameters; SXFlanger ignores it.
        return tree;
    }

  private:
    double frequency_;
    double depth_;
    double feedback_;
    double dryWetMix_;
};
