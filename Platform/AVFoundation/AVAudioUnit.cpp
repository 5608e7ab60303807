#include "Platform/AVFoundation/AVAudioUnit.hpp"

#include <cstring>

AVAudioUnit::AVAudioUnit(std::shared_ptr<AURenderUnit> unit) : unit_(std::move(unit))
{
    pullInput_ = [this](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *, AUAudioFrameCount frames,
                        std::int64_t bus, AudioBufferList *data) -> OSStatus {
        AVAudioNodeRenderContext *context = context_;
        if (!context || !data || frames > context->frames) {
            return kAudioUnitErr_NoConnection;
        }
        AudioBufferList *scratch = context->inputScratch();
        for (std::uint32_t c = 0; c < data->mNumberBuffers; ++c) {
            if (!data->mBuffers[c].mData && scratch->mNumberBuffers > 0) {
                const std::uint32_t s = c < scratch->mNumberBuffers ? c : scratch->mNumberBuffers - 1;
                data->mBuffers[c].mData = scratch->mBuffers[s].mData;
            }
            data->mBuffers[c].mDataByteSize = frames * sizeof(float);
        }
        const AudioBufferList *input = context->pullInput(AVAudioNodeBus(bus));
        if (flags && (!input || context->inputIsSilence(AVAudioNodeBus(bus)))) {
            *flags |= kAudioUnitRenderAction_OutputIsSilence;
        }
        // Always a copy: the unit may process in place, and other readers share the input.
        AVAudioCopyChannels(input, *data, frames);
        return noErr;
    };
}

OSStatus AVAudioUnit::render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept
{
    if (!renderBlock_) {
        AVAudioSilence(output, context.frames);
        return noErr;
    }
    if (context.resumesAfterSkippedCycles()) {
        unit_->resumeAfterSkippedCycles();
    }
    AudioBufferList list = output;
    AudioUnitRenderActionFlags flags = 0;
    context_ = &context;
    const OSStatus status = renderBlock_(&flags, context.timestamp, context.frames, 0, &list, pullInput_);
    context_ = nullptr;
    if (status != noErr) {
        return status;
    }
    context.outputIsSilence = (flags & kAudioUnitRenderAction_OutputIsSilence) != 0;
    for (std::uint32_t c = 0; c < output.mNumberBuffers && c < list.mNumberBuffers; ++c) {
        if (list.mBuffers[c].mData && list.mBuffers[c].mData != output.mBuffers[c].mData) {
            std::memcpy(output.mBuffers[c].mData, list.mBuffers[c].mData, std::size_t(context.frames) * sizeof(float));
        }
    }
    return noErr;
}

namespace {
// The placeholder sampler's unit: no input, silence out.
class SilentInstrument : public AURenderUnit {
  public:
    std::optional<std::string> audioUnitName() const override { return "AUSampler"; }
    std::uint32_t inputBusCount() const override { return 0; }
    AURenderBlock renderBlock() override
    {
        return [](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *, AUAudioFrameCount frames, std::int64_t,
                  AudioBufferList *output, const AURenderPullInputBlock &) -> OSStatus {
            for (auto &buffer : *output) {
                if (buffer.mData) {
                    std::memset(buffer.mData, 0, std::size_t(frames) * sizeof(float));
                }
            }
            if (flags) {
                *flags |= kAudioUnitRenderAction_OutputIsSilence;
            }
            return noErr;
        };
    }
};
} // namespace

AVAudioUnitSampler::AVAudioUnitSampler() : AVAudioUnit(std::make_shared<SilentInstrument>()) {}
