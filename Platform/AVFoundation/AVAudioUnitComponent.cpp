#include "Platform/AVFoundation/AVAudioUnitComponent.hpp"

#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Platform/AVFoundation/AVAudioUnitEffect.hpp"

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
    const bool inputMatches = !inputFormat || inputs->count() == 0 || (*inputs)[0]->format() == *inputFormat;
    const bool outputMatches = outputs->count() == 0 || (*outputs)[0]->format() == outputFormat;
    if (unit_->renderResourcesAllocated()) {
        if (inputMatches && outputMatches && unit_->maximumFramesToRender() >= maximumFramesToRender) {
            return;
        }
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
    if (unit_->renderResourcesAllocated()) {
        unit_->deallocateRenderResources();
    }
}

std::shared_ptr<AUAudioUnit> AVAudioUnit::audioUnit() const
{
    auto adapter = std::dynamic_pointer_cast<AUAudioUnitRenderUnit>(unit_);
    return adapter ? adapter->audioUnit() : nullptr;
}

void AVAudioUnit::instantiate(const AudioComponentDescription &description,
                              AudioComponentInstantiationOptions options, const Completion &completion)
{
    AUAudioUnit::instantiate(
        description, options, [&](std::shared_ptr<AUAudioUnit> unit, std::optional<NSError> error) {
            if (!unit) {
                completion(nullptr, std::move(error));
                return;
            }
            auto adapter = std::make_shared<AUAudioUnitRenderUnit>(std::move(unit));
            if (description.componentType == kAudioUnitType_Effect ||
                description.componentType == kAudioUnitType_MusicEffect) {
                completion(std::make_shared<AVAudioUnitEffect>(std::move(adapter)), std::nullopt);
            } else {
                completion(std::make_shared<AVAudioUnit>(std::move(adapter)), std::nullopt);
            }
        });
}
