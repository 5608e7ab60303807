#pragma once

// The node of a kernel-backed kind: it holds the parameter values in natural units, builds and
// owns its audio unit and wires its input. A node kind adds its description, its table and a
// named accessor per parameter:
//
//     class SXToneFilter final : public SXKernelBackedNode<SXToneFilter, SXToneFilterAudioUnit> {
//       public:
//         static inline const AudioComponentDescription ComponentDescription = effectDescription("tone");
//         static std::shared_ptr<SXToneFilter> make(std::shared_ptr<SXNode> input = nullptr,
//                                                   double halfPowerPoint = defaultHalfPowerPoint)
//         { return create(input, {halfPowerPoint}); }
//         explicit SXToneFilter(Key key) : SXKernelBackedNode(key, SXToneFilterParameters) {}
//         double halfPowerPoint() const { return value(0); }
//         void setHalfPowerPoint(double hertz) { setValue(0, hertz); }
//     };

#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Core/SXKernelParameter.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

class SXKernelNode : public SXNode, public SXToggleable, public SXInput {
  protected:
    /// Only the node kinds' factories construct nodes: their units need a weak reference.
    struct Key {
        explicit Key() = default;
    };

  public:
    SXKernelNode(Key, std::span<const SXParameterInfo> parameters);

    /// The kernel's started flag; false without a unit. A stopped node copies input to output.
    bool isStarted() const override;
    void start() override;
    void stop() override;

    /// Seconds. Until it is set, the kernel ramps over its own 10,000 samples.
    double rampDuration() const { return rampDuration_; }
    virtual void setRampDuration(double seconds);

    /// The parameter's handle in the unit's tree; null until it was found there.
    std::shared_ptr<AUParameter> parameterHandle(std::size_t index) const;
    std::span<const SXParameterInfo> parameterTable() const { return table_; }

    /// The unit, when instantiation delivered one of the node kind's unit class.
    const std::shared_ptr<SXKernelAudioUnit> &kernelUnit() const { return internalAU_; }
    /// The kernel address of the ramp duration: the one after the published parameters.
    AUParameterAddress rampDurationAddress() const { return AUParameterAddress(table_.size()); }

    /// The value of the parameter at a table index, in its natural unit, as set.
    double value(std::size_t index) const { return values_[index]; }
    /// An unchanged value is only stored; a change ramps through the tree's handle when the
    /// kernel is set up, else goes to the kernel at once. Values set while there is no unit
    /// are only stored.
    void setValue(std::size_t index, double value);

  protected:
    /// The value of a changed parameter goes to the kernel ramped; nothing is stored.
    void sendRamped(std::size_t index, double value);
    void storeValue(std::size_t index, double value) { values_[index] = value; }

    /// Instantiates the unit of the description; when it arrives, keeps it if `accept` takes
    /// it and connects the input. Then fetches the handles and pushes the values.
    void
    instantiate(const AudioComponentDescription &description, const std::shared_ptr<SXNode> &input,
                const std::function<std::shared_ptr<SXKernelAudioUnit>(const std::shared_ptr<AUAudioUnit> &)>
                    &accept);
    /// Sends every value to the kernel at once, in address order. Kinds that push more
    /// (ramp duration, ramp type) extend it.
    virtual void pushInitialValues();

  private:
    std::span<const SXParameterInfo> table_;
    std::shared_ptr<SXKernelAudioUnit> internalAU_;
    std::vector<std::shared_ptr<AUParameter>> handles_;
    double rampDuration_;
    std::vector<double> values_;
};

/// Ties a node kind to its unit class: the typed `internalAU`, the registration and the
/// factory steps every kind shares.
template <class Node, class Unit>
class SXKernelBackedNode : public SXKernelNode, public SXComponent<Node, Unit> {
  public:
    using SXKernelNode::SXKernelNode;

    std::shared_ptr<Unit> internalAU() const { return std::static_pointer_cast<Unit>(kernelUnit()); }

  protected:
    /// The node with its values, registered, instantiated, connected and pushed.
    /// `upload` runs in the completion, on the unit that arrived, before the values are pushed.
    static std::shared_ptr<Node> create(const std::shared_ptr<SXNode> &input,
                                        std::initializer_list<double> values,
                                        std::function<void(Unit &)> upload = {})
    {
        auto node = std::make_shared<Node>(Key{});
        std::size_t index = 0;
        for (const double value : values) {
            node->storeValue(index++, value);
        }
        SXComponent<Node, Unit>::registerComponent();
        node->instantiate(Node::ComponentDescription, input,
                          [upload](const std::shared_ptr<AUAudioUnit> &unit) -> std::shared_ptr<SXKernelAudioUnit> {
                              auto typed = std::dynamic_pointer_cast<Unit>(unit);
                              if (typed && upload) {
                                  upload(*typed);
                              }
                              return typed;
                          });
        return node;
    }
};
