#pragma once

// What every effect node with an audio unit of its own shares: it registers its unit class
// as "Local " + its name, instantiates the unit on the caller's thread, connects its input,
// keeps a plain copy of every value and sends changes through the unit's tree (ramped on the
// render side) once the unit is set up, or straight into the kernel before. Stopping it is its
// bypass: the kernel passes its input through.

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Core/SXAudioUnitBase.hpp"
#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/SXNode.hpp"
#include "Sonorix/Nodes/SXOwnUnit.hpp"

#include <concepts>
#include <functional>
#include <memory>
#include <source_location>
#include <string>

template <class Node, class Unit>
class SXEffectNode : public SXNode, public SXToggleable, public SXInput, public SXComponent<Node, Unit> {
  public:
    /// The node's unit; null until instantiation completes, and for good when it failed.
    std::shared_ptr<Unit> internalAU;

    bool isStarted() const override { return internalAU && internalAU->isPlaying(); }
    void start() override
    {
        if (internalAU) {
            internalAU->start();
        }
    }
    void stop() override
    {
        if (internalAU) {
            internalAU->stop();
        }
    }

    double rampDuration() const noexcept { return rampDuration_; }
    /// Always sent, even unchanged: to the unit, and for kernel units to the kernel's ramps.
    void setRampDuration(double seconds)
    {
        if (internalAU) {
            internalAU->setRampDuration(seconds);
            if constexpr (std::derived_from<Unit, SXKernelAudioUnit>) {
                internalAU->setParameterWithAddress(internalAU->rampDurationAddress(), float(seconds));
            }
        }
        rampDuration_ = seconds;
    }

  protected:
    SXEffectNode() : rampDuration_(SXSettings::rampDuration()) {}

    /// Registers the node's unit class; tests override it to register another.
    virtual void registerAudioUnit() { SXEffectNode::registerComponent(); }

    /// Registers the unit class and instantiates it. The completion, which registered units
    /// run before this returns, holds the node weakly: it takes the unit as the node's audio
    /// unit and node, connects the input and then runs `ready`. Its log line names the caller.
    static void instantiate(const std::shared_ptr<Node> &node, const std::shared_ptr<SXNode> &input,
                            std::function<void(Node &)> ready = {},
                            const std::source_location &place = std::source_location::current())
    {
        node->registerAudioUnit();
        std::weak_ptr<Node> weak = node;
        instantiateAudioUnit(Node::ComponentDescription, [weak, input, ready = std::move(ready),
                                                          place](std::shared_ptr<AVAudioUnit> unit) {
            auto self = weak.lock();
            if (!self) {
                SXLog({"Error: self is nil"}, SXLogCategory::general(), OSLogType::info, place);
                return;
            }
            self->setAvAudioUnit(unit);
            self->setAvAudioNode(unit);
            self->internalAU = std::dynamic_pointer_cast<Unit>(unit->audioUnit());
            if (input) {
                input->connect(std::static_pointer_cast<SXInput>(self));
            }
            if (ready) {
                ready(*self);
            }
        });
    }

    /// The unit's tree, or null after logging "Parameter Tree Failed" in the caller's name.
    std::shared_ptr<AUParameterTree>
    parameterTreeOrLog(const std::source_location &place = std::source_location::current()) const
    {
        auto tree = internalAU ? internalAU->parameterTree() : nullptr;
        if (!tree) {
            SXLog({"Parameter Tree Failed"}, SXLogCategory::general(), OSLogType::info, place);
        }
        return tree;
    }

    /// The setter rule: an unchanged value is only stored; a changed one goes through the tree
    /// parameter while the unit is set up, else to `beforeSetUp`; without a unit it is only
    /// stored.
    template <std::invocable<float> BeforeSetUp>
    void update(double &stored, double value, const std::shared_ptr<AUParameter> &handle,
                BeforeSetUp &&beforeSetUp)
    {
        updateOwnUnitValue(stored, value, internalAU.get(), handle,
                           [&](double early) { beforeSetUp(float(early)); });
    }

    /// The rule for kernel units, where the kernel takes an early value at once by address.
    void update(double &stored, double value, const std::shared_ptr<AUParameter> &handle,
                AUParameterAddress address)
    {
        update(stored, value, handle,
               [&](float v) { internalAU->setParameterImmediatelyWithAddress(address, v); });
    }

  private:
    double rampDuration_;
};
