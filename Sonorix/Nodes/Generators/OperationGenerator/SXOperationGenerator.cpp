/*
 * Builds a node that plays patch text, given directly or produced by a closure over operations.
 * The make() overloads reduce their argument to text through patchFor(), and setUp() stores it and
 * hands it to the audio unit once that is instantiated. Until internalAU is set, the control
 * methods do nothing and the getters return false or an empty list.
 */
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGenerator.hpp"

#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"

std::shared_ptr<SXOperationGenerator> SXOperationGenerator::make(std::string patch, CustomUgens customUgens)
{
    // setUp() calls shared_from_this(), which needs an owning shared_ptr, so it can't run from the
    // constructor.
    auto node = std::make_shared<SXOperationGenerator>(Key{});
    node->setUp(std::move(patch), std::move(customUgens));
    return node;
}

std::shared_ptr<SXOperationGenerator> SXOperationGenerator::make(const Operation &operation)
{
    return make(patchFor(operation(SXOperation::parameters())));
}

std::shared_ptr<SXOperationGenerator> SXOperationGenerator::make(int channelCount, const Operations &operations)
{
    return make(patchFor(channelCount, operations(SXOperation::parameters())));
}

std::shared_ptr<SXOperationGenerator> SXOperationGenerator::make() { return std::make_shared<SXOperationGenerator>(Key{}); }

std::string SXOperationGenerator::patchFor(const SXComputedParameter &result, const char *failure)
{
    if (const auto *operation = result.operation()) {
        // A mono program leaves one value, so dup supplies the second channel. Stereo leaves right
        // on top, and swap brings left there.
        return operation->programPatch() + " dup ";
    }
    if (const auto *stereo = result.stereoOperation()) {
        return stereo->programPatch() + " swap ";
    }
    SXLog({failure});
    return {};
}

std::string SXOperationGenerator::patchFor(int channelCount, const std::vector<SXOperation> &operations)
{
    if (channelCount == 2 && operations.size() >= 2) {
        // The second operation is written first so that the first one's value ends on top,
        // matching the stereo order above.
        return operations[1].programPatch() + " " + operations[0].programPatch();
    }
    if (channelCount != 2 && !operations.empty()) {
        return operations[0].programPatch();
    }
    // Too few operations for the channel count give an empty patch, with no log entry.
    return {};
}

void SXOperationGenerator::setUp(std::string patch, CustomUgens customUgens)
{
    patch_ = std::move(patch);
    customUgens_ = std::move(customUgens);
    registerComponent();
    instantiateUnit(std::dynamic_pointer_cast<SXNode>(shared_from_this()), ComponentDescription,
                    [text = patch_](SXNode &node, const std::shared_ptr<AVAudioUnit> &avUnit) {
                        auto &self = static_cast<SXOperationGenerator &>(node);
                        self.internalAU =
                            std::dynamic_pointer_cast<SXOperationGeneratorAudioUnit>(avUnit->audioUnit());
                        if (!self.internalAU) {
                            return;
                        }
                        // Custom ugens are added before the patch is set, and restart() keeps the
                        // same order.
                        for (const auto &ugen : self.customUgens_) {
                            self.internalAU->addCustomUgen(ugen);
                        }
                        self.internalAU->setPatch(text);
                    });
}

void SXOperationGenerator::trigger(int n)
{
    if (internalAU) {
        internalAU->trigger(n);
    }
}

void SXOperationGenerator::start()
{
    if (internalAU) {
        internalAU->start();
    }
}

void SXOperationGenerator::stop()
{
    if (internalAU) {
        internalAU->stop();
    }
}

bool SXOperationGenerator::isStarted() const { return internalAU && internalAU->isPlaying(); }

void SXOperationGenerator::restart()
{
    // The unit is stopped while ugens and patch are replaced. The start at the end is
    // unconditional, so setPatch() on a stopped node also sets it playing.
    stop();
    if (internalAU) {
        for (const auto &ugen : customUgens_) {
            internalAU->addCustomUgen(ugen);
        }
        internalAU->setPatch(patch_);
    }
    start();
}

void SXOperationGenerator::setPatch(std::string patch)
{
    patch_ = std::move(patch);
    restart();
}

std::vector<double> SXOperationGenerator::parameters() const
{
    return internalAU ? internalAU->parameters() : std::vector<double>{};
}

void SXOperationGenerator::setParameters(const std::vector<double> &values)
{
    // Values set before the unit exists are dropped, not kept for later.
    if (internalAU) {
        internalAU->setParameters(values);
    }
}
