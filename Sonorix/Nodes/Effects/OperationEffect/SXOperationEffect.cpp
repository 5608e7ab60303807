/*
 * Wraps a patch program as an effect node. The closure overloads turn operations into program text
 * and pass it to the first make, which registers the component, instantiates the unit, connects
 * the input and stores the custom words and text in the unit. The remaining methods forward to the
 * unit and do nothing, or return an empty answer, when there is none.
 */
#include "Sonorix/Nodes/Effects/OperationEffect/SXOperationEffect.hpp"

#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGenerator.hpp"

std::shared_ptr<SXOperationEffect> SXOperationEffect::make(const std::shared_ptr<SXNode> &input, std::string patch,
                                                           CustomUgens customUgens)
{
    auto node = std::make_shared<SXOperationEffect>(Key{});
    // Stored before instantiation because the callback below reads them from the node.
    node->customUgens_ = std::move(customUgens);
    registerComponent();
    // input and patch are captured by value, so they stay valid even if the callback runs after
    // make has returned.
    instantiateUnit(node, ComponentDescription,
                    [input, patch](SXNode &adopted, const std::shared_ptr<AVAudioUnit> &avUnit) {
                        auto &self = static_cast<SXOperationEffect &>(adopted);
                        // Null when the unit is of another type; the input is still connected, but
                        // words and patch are then skipped.
                        self.internalAU = std::dynamic_pointer_cast<SXOperationEffectAudioUnit>(avUnit->audioUnit());
                        if (input) {
                            const auto me = std::dynamic_pointer_cast<SXInput>(self.shared_from_this());
                            input->connect(me, self.nextInput()->bus);
                        }
                        if (self.internalAU) {
                            for (const auto &ugen : self.customUgens_) {
                                self.internalAU->addCustomUgen(ugen);
                            }
                            self.internalAU->setPatch(patch);
                        }
                    });
    return node;
}

// The closure runs once, here, to produce the text; rendering does not call it.
std::shared_ptr<SXOperationEffect> SXOperationEffect::make(const std::shared_ptr<SXNode> &input,
                                                           const Operation &operation)
{
    return make(input, SXOperationGenerator::patchFor(operation(SXStereoOperation::input(), SXOperation::parameters()),
                                                      "Initialization failed."));
}

std::shared_ptr<SXOperationEffect> SXOperationEffect::make(const std::shared_ptr<SXNode> &input, int channelCount,
                                                           const Operations &operations)
{
    return make(input, SXOperationGenerator::patchFor(
                           channelCount, operations(SXStereoOperation::input(), SXOperation::parameters())));
}

void SXOperationEffect::start()
{
    if (internalAU) {
        internalAU->start();
    }
}

void SXOperationEffect::stop()
{
    if (internalAU) {
        internalAU->stop();
    }
}

bool SXOperationEffect::isStarted() const { return internalAU && internalAU->isPlaying(); }

std::vector<double> SXOperationEffect::parameters() const
{
    return internalAU ? internalAU->parameters() : std::vector<double>{};
}

void SXOperationEffect::setParameters(const std::vector<double> &values)
{
    // Without a unit the values are dropped, not kept for later.
    if (internalAU) {
        internalAU->setParameters(values);
    }
}
