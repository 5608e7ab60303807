/*
 * Turns a graph of operation handles into text for a stack language, where inputs are pushed
 * before the module that takes them. expressionPatch() writes a value inline by recursion, while
 * program() first stores the mono values that feed it in table slots, so that readers fetch a
 * result instead of computing it again. Both work through the saved location in the data that
 * copies of a handle share: program() resets it, then assigns slots, and the locations stay set
 * after it returns.
 */
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperation.hpp"

#include "Platform/Foundation/NumberText.hpp"

#include <unordered_set>

namespace {

const std::string tableName = "\"sx\"";

} // namespace

// ---------------------------------------------------------------------------------------------
// Values

SXOperationValue::SXOperationValue(std::string module, std::string setup, std::vector<SXParameter> inputs)
    : data_(std::make_shared<SXOperationData>())
{
    data_->module = std::move(module);
    data_->setupPatch = std::move(setup);
    data_->inputs = std::move(inputs);
    for (const auto &input : data_->inputs) {
        if (const SXOperation *operation = input.operation()) {
            // This copy shares its data with the input, so a slot that program() sets through
            // dependencies is seen by expressionPatch(), which walks inputs. Stereo inputs are
            // left out and get no slot.
            data_->dependencies.push_back(*operation);
        }
    }
}

SXOperationValue::SXOperationValue(std::string valueText) : data_(std::make_shared<SXOperationData>())
{
    data_->valueText = std::move(valueText);
}

const std::vector<SXParameter> &SXOperationValue::inputs() const { return data_->inputs; }
int64_t SXOperationValue::savedLocation() const { return data_->savedLocation; }
void SXOperationValue::setSavedLocation(int64_t location) const { data_->savedLocation = location; }
const std::vector<SXOperation> &SXOperationValue::dependencies() const { return data_->dependencies; }
const std::string &SXOperationValue::valueText() const { return data_->valueText; }
const std::string &SXOperationValue::setupPatch() const { return data_->setupPatch; }
const std::string &SXOperationValue::module() const { return data_->module; }

std::string SXOperationValue::expressionPatch() const
{
    if (!data_->valueText.empty()) {
        return data_->valueText;
    }
    std::string text;
    for (const auto &input : data_->inputs) {
        if (const SXOperation *operation = input.operation()) {
            // A stored input at location 2 becomes 2 "sx" tget in place of its whole text. The
            // value's own location is not consulted, so program() can number a dependency before
            // writing it.
            if (operation->savedLocation() < 0) {
                text += operation->expressionPatch();
            } else {
                text += std::to_string(operation->savedLocation()) + " " + tableName + " tget ";
            }
        } else {
            // Numbers and stereo values land here. A stereo input is written out again wherever it
            // is read, though mono values inside it may still come from slots.
            text += input.description() + " ";
        }
    }
    return text + data_->module + " ";
}

namespace {

void flatten(const SXOperationValue &value, std::vector<SXOperation> &out)
{
    // Sources go in ahead of their reader, repeats included: if c reads a and b, and b reads a,
    // the list for c is a, a, b.
    for (const auto &dependency : value.dependencies()) {
        flatten(dependency, out);
        out.push_back(dependency);
    }
}

} // namespace

std::vector<SXOperation> SXOperationValue::flattenedDependencies() const
{
    std::vector<SXOperation> all;
    flatten(*this, all);
    std::vector<SXOperation> kept;
    std::unordered_set<std::string> texts;
    for (const auto &operation : all) {
        // Keeping the first occurrence leaves sources ahead of readers: a, a, b becomes a, b.
        // Equality is by text, not identity, so a second object with the same text gets no slot
        // and stays inline.
        if (texts.insert(operation.expressionPatch()).second) {
            kept.push_back(operation);
        }
    }
    return kept;
}

std::string SXOperationValue::program(bool alwaysTable) const
{
    // Locations left by an earlier program would make its readers read other values' slots.
    resetLocations();

    // Must follow the reset: duplicates are found by comparing texts, and a leftover location
    // would put a table read where the full expression belongs.
    const auto dependencies = flattenedDependencies();
    std::string text;
    if (!dependencies.empty() || alwaysTable) {
        // One zero per dependency sizes the table, so two give "0 0 ". A stereo program without
        // dependencies still writes the line, with an empty list.
        std::string zeros;
        for (std::size_t i = 0; i < dependencies.size(); ++i) {
            zeros += "0 ";
        }
        text += tableName + " \"" + zeros + "\" gen_vals \n";
    }
    for (std::size_t i = 0; i < dependencies.size(); ++i) {
        const auto &dependency = dependencies[i];
        // Numbering inside the loop means that the text of dependency i can refer just to slots
        // that earlier lines have filled.
        dependency.setSavedLocation(int64_t(i));
        text += dependency.setupPatch() + " \n";
        text += dependency.expressionPatch() + " " + std::to_string(i) + " " + tableName + " tset\n";
    }
    text += setupPatch() + " \n";
    text += expressionPatch() + " \n";
    return text;
}

void SXOperationValue::resetLocations() const
{
    // Values are recognised by their shared data, so one reached by two paths is handled once. The
    // raw pointers stay valid because they point into inputs that this value keeps alive.
    std::unordered_set<const SXOperationData *> seen{data_.get()};
    std::vector<const SXOperationValue *> pending{this};
    data_->savedLocation = -1;
    while (!pending.empty()) {
        const SXOperationValue *value = pending.back();
        pending.pop_back();
        for (const auto &input : value->data_->inputs) {
            const SXOperationValue *inner = input.operation();
            if (inner == nullptr) {
                // Mono values behind a stereo input can hold locations too, and dependencies would
                // not lead to them.
                inner = input.stereoOperation();
            }
            if (inner != nullptr && seen.insert(inner->data_.get()).second) {
                inner->data_->savedLocation = -1;
                pending.push_back(inner);
            }
        }
    }
}

SXOperation SXOperationValue::receiverAsMono() const
{
    // The flag tells mono from stereo where the static type is just the base class. Wrapping data_
    // keeps the identity, so a mono value feeding several effects can still share one slot.
    if (data_->stereo) {
        return SXOperation("add", "", {SXStereoOperation(data_)});
    }
    return SXOperation(data_);
}

SXStereoOperation SXOperationValue::receiverAsStereo() const
{
    if (data_->stereo) {
        return SXStereoOperation(data_);
    }
    return SXOperation(data_).toStereo();
}

// ---------------------------------------------------------------------------------------------
// Mono and stereo operations

SXOperation::SXOperation(std::string module, std::string setup, std::vector<SXParameter> inputs)
    : SXOperationValue(std::move(module), std::move(setup), std::move(inputs))
{
}

SXOperation::SXOperation(std::string valueText) : SXOperationValue(std::move(valueText)) {}

// A trailing blank, as every inline text has, so that a reader's next token stays apart.
SXOperation::SXOperation(double value) : SXOperationValue(Foundation::describePlain(value) + " ") {}

SXStereoOperation SXOperation::toStereo() const
{
    // The text is taken now and written twice, one copy per channel. The result has no inputs, so
    // program() finds no dependencies in it.
    const std::string text = expressionPatch();
    return SXStereoOperation(text + " " + text + " ");
}

const SXOperation &SXOperation::trigger()
{
    static const SXOperation value("(0 p) ");
    return value;
}

const std::vector<SXOperation> &SXOperation::parameters()
{
    static const std::vector<SXOperation> values = [] {
        std::vector<SXOperation> list;
        // Registers 0 to 13. The first has the same text as trigger(), so the two count as one
        // dependency within a program.
        for (int i = 0; i < 14; ++i) {
            list.emplace_back("(" + std::to_string(i) + " p) ");
        }
        return list;
    }();
    return values;
}

const SXOperation &SXOperation::leftInput()
{
    static const SXOperation value("(14 p) ");
    return value;
}

const SXOperation &SXOperation::rightInput()
{
    static const SXOperation value("(15 p) ");
    return value;
}

SXStereoOperation::SXStereoOperation(std::string module, std::string setup, std::vector<SXParameter> inputs)
    : SXOperationValue(std::move(module), std::move(setup), std::move(inputs))
{
    data_->stereo = true;
}

SXStereoOperation::SXStereoOperation(std::string valueText) : SXOperationValue(std::move(valueText))
{
    data_->stereo = true;
}

SXOperation SXStereoOperation::toMono() const { return SXOperation("add", "", {*this}); }
// Right is on top of the stack, so drop leaves left; right() swaps first and leaves the other.
SXOperation SXStereoOperation::left() const { return SXOperation("drop", "", {*this}); }
SXOperation SXStereoOperation::right() const { return SXOperation("swap drop", "", {*this}); }

const SXStereoOperation &SXStereoOperation::input()
{
    static const SXStereoOperation value("((14 p) (15 p))");
    return value;
}

// ---------------------------------------------------------------------------------------------
// Parameters

std::string SXParameter::description() const
{
    struct Describe {
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(float v) const { return Foundation::describePlainFloat(v); }
        std::string operator()(double v) const { return Foundation::describePlain(v); }
        std::string operator()(const SXOperation &o) const { return o.description(); }
        std::string operator()(const SXStereoOperation &s) const { return s.description(); }
    };
    return std::visit(Describe{}, value_);
}

SXOperation SXParameter::toMono() const
{
    if (const auto *operation = std::get_if<SXOperation>(&value_)) {
        return *operation;
    }
    if (const auto *stereo = std::get_if<SXStereoOperation>(&value_)) {
        return stereo->toMono();
    }
    return SXOperation(description() + " ");
}

SXStereoOperation SXParameter::toStereo() const
{
    if (const auto *operation = std::get_if<SXOperation>(&value_)) {
        return operation->toStereo();
    }
    if (const auto *stereo = std::get_if<SXStereoOperation>(&value_)) {
        return *stereo;
    }
    const std::string text = description();
    // A number fills both channels: 5 becomes "5 5 ".
    return SXStereoOperation(text + " " + text + " ");
}
