/*
 * Holds the values of a parameter table and passes them to one audio unit, which also does the
 * starting and stopping. The constructor loads the defaults; instantiate adopts the unit, looks up
 * a tree handle per table entry and pushes the stored values. After that setValue compares with
 * the stored value and hands a change to sendRamped. Table, handles and values share one index.
 * Until a unit is accepted, setters only store, and start and stop do nothing.
 */
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <string>

// The table is kept as a span, so its storage must outlive the node.
SXKernelNode::SXKernelNode(Key, std::span<const SXParameterInfo> parameters)
    : table_(parameters), handles_(parameters.size()), rampDuration_(SXSettings::rampDuration())
{
    values_.reserve(parameters.size());
    for (const SXParameterInfo &info : parameters) {
        values_.push_back(info.defaultValue);
    }
}

void SXKernelNode::instantiate(
    const AudioComponentDescription &description, const std::shared_ptr<SXNode> &input,
    const std::function<std::shared_ptr<SXKernelAudioUnit>(const std::shared_ptr<AUAudioUnit> &)> &accept)
{
    // The node must already be owned by a shared_ptr, or this is empty. SXOutput is a virtual
    // base, so the completion needs a dynamic cast to get back to the node.
    std::weak_ptr<SXOutput> weak = weak_from_this();
    instantiateAudioUnit(description, [weak, input, accept](std::shared_ptr<AVAudioUnit> avUnit) {
        const auto self = std::dynamic_pointer_cast<SXKernelNode>(weak.lock());
        if (!self) {
            SXLog({"Error: self is nil"});
            return;
        }
        self->setAvAudioUnit(avUnit);
        self->setAvAudioNode(avUnit);
        self->internalAU_ = accept(avUnit->audioUnit());
        if (input) {
            input->connect(std::static_pointer_cast<SXInput>(self), self->nextInput()->bus);
        }
    });
    if (table_.empty()) {
        return;
    }
    // Only the completion sets internalAU_, so the steps below are reached only if it has run by
    // now.
    const auto tree = internalAU_ ? internalAU_->parameterTree() : nullptr;
    if (!tree) {
        SXLog({"Parameter Tree Failed"});
        return;
    }
    for (std::size_t k = 0; k < table_.size(); ++k) {
        handles_[k] = parameterForKey(*tree, std::string(table_[k].identifier));
    }
    pushInitialValues();
}

void SXKernelNode::pushInitialValues()
{
    for (std::size_t k = 0; k < table_.size(); ++k) {
        internalAU_->setParameterImmediatelyWithAddress(table_[k].address, AUValue(values_[k]));
    }
}

bool SXKernelNode::isStarted() const
{
    return internalAU_ && internalAU_->isPlaying();
}

void SXKernelNode::start()
{
    if (internalAU_) {
        internalAU_->start();
    }
}

void SXKernelNode::stop()
{
    if (internalAU_) {
        internalAU_->stop();
    }
}

void SXKernelNode::setRampDuration(double seconds)
{
    if (internalAU_) {
        internalAU_->rampDuration = seconds;
        internalAU_->setParameterWithAddress(rampDurationAddress(), AUValue(seconds));
    }
    rampDuration_ = seconds;
}

std::shared_ptr<AUParameter> SXKernelNode::parameterHandle(std::size_t index) const
{
    return index < handles_.size() ? handles_[index] : nullptr;
}

void SXKernelNode::sendRamped(std::size_t index, double value)
{
    if (!internalAU_) {
        return;
    }
    // Once the unit is set up, a parameter whose handle was not found sends nothing.
    if (internalAU_->isSetUp()) {
        if (handles_[index]) {
            handles_[index]->setValue(AUValue(value));
        }
    } else {
        internalAU_->setParameterImmediatelyWithAddress(table_[index].address, AUValue(value));
    }
}

void SXKernelNode::setValue(std::size_t index, double value)
{
    if (value != values_[index]) {
        sendRamped(index, value);
    }
    values_[index] = value;
}
