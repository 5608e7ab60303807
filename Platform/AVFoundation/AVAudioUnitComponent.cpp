/*
 * Lists registered components under readable type names, and connects registry units to the
 * engine's node classes. Instantiation wraps each unit in an AUAudioUnitRenderUnit and picks the
 * node class from the component type. The engine then drives the unit through that adapter, which
 * sets bus formats and the frame limit before allocating. AVAudioUnit::audioUnit() goes the other
 * way, from the node back to the wrapped unit.
 */
#include "Platform/AVFoundation/AVAudioUnitComponent.hpp"

#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Platform/AVFoundation/AVAudioUnitEffect.hpp"

#include <regex>

AVAudioUnitComponent::AVAudioUnitComponent(std::string name, AudioComponentDescription description,
                                           std::uint32_t version)
    : name_(std::move(name)), typeName_(AVAudioUnitTypeName(description.componentType)),
      description_(description), version_(version)
{
}

const std::string &AVAudioUnitTypeName(OSType componentType)
{
    // Static because the function returns a reference, which must outlive the call.
    static const std::string other = "Other";
    if (componentType == kAudioUnitType_Effect) {
        return AVAudioUnitTypeEffect;
    }
    if (componentType == kAudioUnitType_MusicEffect) {
        return AVAudioUnitTypeMusicEffect;
    }
    if (componentType == kAudioUnitType_MusicDevice) {
        return AVAudioUnitTypeMusicDevice;
    }
    if (componentType == kAudioUnitType_MIDIProcessor) {
        return AVAudioUnitTypeMIDIProcessor;
    }
    if (componentType == kAudioUnitType_Output) {
        return AVAudioUnitTypeOutput;
    }
    if (componentType == kAudioUnitType_Generator) {
        return AVAudioUnitTypeGenerator;
    }
    if (componentType == kAudioUnitType_Mixer) {
        return AVAudioUnitTypeMixer;
    }
    if (componentType == kAudioUnitType_FormatConverter) {
        return AVAudioUnitTypeFormatConverter;
    }
    return other;
}

AVAudioUnitComponentManager &AVAudioUnitComponentManager::shared()
{
    static AVAudioUnitComponentManager manager;
    return manager;
}

std::vector<AVAudioUnitComponent>
AVAudioUnitComponentManager::componentsMatchingPredicate(const NSPredicate &predicate) const
{
    // Compiled once and matched against the whole format string. The quoted value may be empty but
    // cannot contain a single quote.
    static const std::regex form(R"(^\s*typeName\s+(CONTAINS|==)\s+'([^']*)'\s*$)");
    std::smatch match;
    if (!std::regex_match(predicate.predicateFormat, match, form)) {
        NSException::raise(NSInvalidArgumentException,
                           "unsupported component predicate: " + predicate.predicateFormat);
    }
    const bool contains = match[1] == "CONTAINS";
    const std::string value = match[2];
    std::vector<AVAudioUnitComponent> found;
    for (const auto &entry : AUAudioUnit::registeredComponents()) {
        AVAudioUnitComponent component(entry.name, entry.description, entry.version);
        const std::string &type = component.typeName();
        // CONTAINS 'Effect' accepts both "Effect" and "Music Effect", while == 'Effect' accepts
        // only the first. CONTAINS with an empty value accepts every component.
        if (contains ? type.find(value) != std::string::npos : type == value) {
            found.push_back(std::move(component));
        }
    }
    return found;
}

std::uint32_t AUAudioUnitRenderUnit::inputBusCount() const
{
    return std::uint32_t(unit_->inputBusses()->count());
}

void AUAudioUnitRenderUnit::allocateRenderResources(const std::optional<AVAudioFormat> &inputFormat,
                                                    const AVAudioFormat &outputFormat,
                                                    AUAudioFrameCount maximumFramesToRender)
{
    auto inputs = unit_->inputBusses();
    auto outputs = unit_->outputBusses();
    // No input format, or a unit without input buses, counts as a match, since there is nothing to
    // set.
    const bool inputMatches = !inputFormat || inputs->count() == 0 || (*inputs)[0]->format() == *inputFormat;
    const bool outputMatches = outputs->count() == 0 || (*outputs)[0]->format() == outputFormat;
    if (unit_->renderResourcesAllocated()) {
        // A larger existing allocation is good enough: a unit allocated for 4096 frames serves a
        // request for 512 in the same formats.
        if (inputMatches && outputMatches && unit_->maximumFramesToRender() >= maximumFramesToRender) {
            return;
        }
        // Resources are released first, so that formats and the frame limit change only while the
        // unit is unallocated.
        unit_->deallocateRenderResources();
    }
    if (inputFormat && inputs->count() > 0 && !inputMatches) {
        (*inputs)[0]->setFormat(*inputFormat);
    }
    if (outputs->count() > 0 && !outputMatches) {
        (*outputs)[0]->setFormat(outputFormat);
    }
    unit_->setMaximumFramesToRender(maximumFramesToRender);
    unit_->allocateRenderResources();
}

void AUAudioUnitRenderUnit::deallocateRenderResources()
{
    // The check makes a call on an unallocated unit do nothing.
    if (unit_->renderResourcesAllocated()) {
        unit_->deallocateRenderResources();
    }
}

std::shared_ptr<AUAudioUnit> AVAudioUnit::audioUnit() const
{
    // The cast yields null for any render unit that is not this adapter, which is how callers
    // recognise a unit outside the registry.
    auto adapter = std::dynamic_pointer_cast<AUAudioUnitRenderUnit>(unit_);
    return adapter ? adapter->audioUnit() : nullptr;
}

void AVAudioUnit::instantiate(const AudioComponentDescription &description,
                              AudioComponentInstantiationOptions options, const Completion &completion)
{
    AUAudioUnit::instantiate(
        description, options, [&](std::shared_ptr<AUAudioUnit> unit, std::optional<NSError> error) {
            // Without a unit there is no node, and the registry's error is passed on unchanged.
            if (!unit) {
                completion(nullptr, std::move(error));
                return;
            }
            auto adapter = std::make_shared<AUAudioUnitRenderUnit>(std::move(unit));
            // Both effect types must become AVAudioUnitEffect, because AVAudioUnitEffect::make
            // casts the node to that class and throws if the cast fails. Music devices get the
            // MIDI calls; all other types become a plain node.
            if (description.componentType == kAudioUnitType_Effect ||
                description.componentType == kAudioUnitType_MusicEffect) {
                completion(std::make_shared<AVAudioUnitEffect>(std::move(adapter)), std::nullopt);
            } else if (description.componentType == kAudioUnitType_MusicDevice) {
                completion(std::make_shared<AVAudioUnitMIDIInstrument>(std::move(adapter)), std::nullopt);
            } else {
                completion(std::make_shared<AVAudioUnit>(std::move(adapter)), std::nullopt);
            }
        });
}
