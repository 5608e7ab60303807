#pragma once

// What the three parametric equaliser nodes share: the table's shape (a frequency, then the
// linear gain and q), the gain and q accessors and the factory. Each kind adds its
// description and names its frequency, which is what tells the three apart to a caller.

#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <span>
#include <utility>

template <class Node, class Unit, const auto &Table>
class SXParametricEqualizerFilter : public SXKernelBackedNode<Node, Unit> {
    using Base = SXKernelBackedNode<Node, Unit>;

  public:
    static constexpr std::pair<double, double> gainRange = Table[1].range();
    static constexpr double defaultGain = Table[1].defaultValue;
    static constexpr std::pair<double, double> qRange = Table[2].range();
    static constexpr double defaultQ = Table[2].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<Node> make(const std::shared_ptr<SXNode> &input = nullptr,
                                      double frequency = Table[0].defaultValue, double gain = defaultGain,
                                      double q = defaultQ)
    {
        return Base::create(input, {frequency, gain, q});
    }

    /// A linear factor, as set.
    double gain() const { return this->value(1); }
    void setGain(double value) { this->setValue(1, value); }
    std::shared_ptr<AUParameter> gainParameter() const { return this->parameterHandle(1); }

    /// As set; 0 reaches the module, which then stays finite.
    double q() const { return this->value(2); }
    void setQ(double value) { this->setValue(2, value); }
    std::shared_ptr<AUParameter> qParameter() const { return this->parameterHandle(2); }

  protected:
    explicit SXParametricEqualizerFilter(typename Base::Key key) : Base(key, std::span(Table)) {}
};
