/*
 * Copies live input to the output, and pulls the same input in chunks for offline renders into a
 * buffer, a file or a caller's block. The first live render after allocation caches the engine's
 * pull block; renderToBuffer and renderToFile wait for it, then go through render. Both paths fill
 * the same input bus, so busy_ admits one at a time: the live path gives silence when it can't
 * have it, the offline path waits. createParameters must come before allocation, which uses the
 * bus and default format it makes.
 */
#include "Sonorix/Nodes/Offline/SXOfflineRenderAudioUnit.hpp"

#include "Platform/AudioToolbox/AudioStreamBasicDescription.hpp"
#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

constexpr AUAudioFrameCount kChunk = 1024;

std::string lowercased(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

[[noreturn]] void unitError(const std::string &message)
{
    SXOfflineRenderAudioUnit::outError(SXOfflineRenderAudioUnit::errorDomain, 1, message);
}

} // namespace

void SXOfflineRenderAudioUnit::outError(const std::string &domain, int32_t code,
                                        const std::string &description)
{
    throw NSError(domain, code, {{NSLocalizedDescriptionKey, description}});
}

void SXOfflineRenderAudioUnit::checkDuration(double duration)
{
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
    if (!(duration > 0.0)) {
        unitError("Can't render <= 0 seconds");
    }
}

AVAudioFormat SXOfflineRenderAudioUnit::defaultFileFormat() const
{
    return AVAudioFormat(AVAudioCommonFormat::pcmFormatInt16, 44100.0, defaultFormat->channelCount(), true);
}

void SXOfflineRenderAudioUnit::createParameters()
{
    defaultFormat = AVAudioFormat(SXSettings::sampleRate(), SXSettings::channelCount());
    inputBus_.initBus(*defaultFormat, 8);
    inputBusArray =
        std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::input, std::vector{inputBus_.bus});
    setParameterTree(treeWithChildren({}));
}

void SXOfflineRenderAudioUnit::allocateRenderResources()
{
    SXAudioUnit::allocateRenderResources();
    // Forgets the block cached under an earlier allocation; getPullInputBlock then waits until a
    // live render stores the current one. Live rendering is also switched back on, whatever was
    // set before.
    pullInputBlock_.store(nullptr, std::memory_order_release);
    setInternalRenderEnabled(true);
    if (outputBus->format().channelCount() != inputBus_.bus->format().channelCount()) {
        // The base allocation has already run, so its allocated state is taken back before
        // throwing.
        setRenderResourcesAllocated(false);
        throw NSError(NSOSStatusErrorDomain, kAudioUnitErr_FailedInitialization,
                      {{NSLocalizedDescriptionKey,
                        std::string("SXOfflineRenderAudioUnit self.outputBus.format.channelCount "
                                    "!= _inputBus.bus.format.channelCount")}});
    }
    inputBus_.allocateBuffer(maximumFramesToRender());
    // Made here because renderLive runs on the render thread and should not allocate; it lends
    // this memory to a host that brings none.
    silentBuffer_ = AVAudioPCMBuffer::make(*defaultFormat, maximumFramesToRender());
}

void SXOfflineRenderAudioUnit::deallocateRenderResources()
{
    SXAudioUnit::deallocateRenderResources();
    inputBus_.deallocateBuffer();
}

void SXOfflineRenderAudioUnit::lockForOffline()
{
    renderLock_.lock();
    // The render thread holds `busy_` for at most one render call.
    bool expected = false;
    while (!busy_.compare_exchange_weak(expected, true, std::memory_order_acquire)) {
        // A failed exchange writes the value it found into expected; left at true, the next try
        // would succeed against a busy flag held by the render thread.
        expected = false;
        std::this_thread::yield();
    }
}

void SXOfflineRenderAudioUnit::unlockForOffline() noexcept
{
    // Released in the reverse order of locking: the next offline render gets the mutex only once
    // busy_ is free of this one.
    busy_.store(false, std::memory_order_release);
    renderLock_.unlock();
}

AUInternalRenderBlock SXOfflineRenderAudioUnit::internalRenderBlock()
{
    return [this](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *timestamp,
                  AUAudioFrameCount frameCount, std::int64_t, AudioBufferList *outputData,
                  const AURenderEvent *, const AURenderPullInputBlock &pullInputBlock) -> OSStatus {
        return renderLive(flags, timestamp, frameCount, outputData, pullInputBlock);
    };
}

OSStatus SXOfflineRenderAudioUnit::renderLive(AudioUnitRenderActionFlags *flags,
                                              const AudioTimeStamp *timestamp, AUAudioFrameCount frameCount,
                                              AudioBufferList *outputData,
                                              const AURenderPullInputBlock &pullInputBlock) noexcept
{
    // Comes before the enabled and busy tests, so a unit whose live output is switched off still
    // gets the block that offline renders need.
    if (pullInputBlock_.load(std::memory_order_acquire) == nullptr && pullInputBlock) {
        pullInputBlock_.store(&pullInputBlock, std::memory_order_release);
    }
    bool expected = false;
    // One try, no loop, so the render thread never waits. The strong exchange matters: a weak one
    // may fail for no reason and drop a cycle to silence. When live rendering is disabled, the
    // flag isn't touched at all.
    const bool locked =
        internalRenderEnabled() && busy_.compare_exchange_strong(expected, true, std::memory_order_acquire);
    // The first buffer decides for the whole list whether the host brought its own memory.
    const bool noMemory = outputData->mNumberBuffers > 0 && outputData->mBuffers[0].mData == nullptr;
    if (!locked) {
        const AudioBufferList *silence = silentBuffer_ ? silentBuffer_->audioBufferList() : nullptr;
        for (uint32_t i = 0; i < outputData->mNumberBuffers; ++i) {
            AudioBuffer &buffer = outputData->mBuffers[i];
            buffer.mDataByteSize = frameCount * uint32_t(sizeof(float));
            if (noMemory && silence && silence->mNumberBuffers > 0) {
                // If the output has more buffers than the silent one, the extra ones share its
                // last channel.
                buffer.mData = silence->mBuffers[std::min(i, silence->mNumberBuffers - 1)].mData;
            } else if (buffer.mData) {
                std::memset(buffer.mData, 0, buffer.mDataByteSize);
            }
        }
        if (flags) {
            *flags |= kAudioUnitRenderAction_OutputIsSilence;
        }
        return noErr;
    }
    AudioUnitRenderActionFlags pullFlags = 0;
    const OSStatus status = inputBus_.pullInputAudio(&pullFlags, timestamp, frameCount, 0, pullInputBlock);
    if (status != noErr) {
        // Without this release a failed pull would leave the flag set: live output would stay
        // silent and lockForOffline would spin forever.
        busy_.store(false, std::memory_order_release);
        return status;
    }
    const AudioBufferList *input = inputBus_.mutableAudioBufferList;
    for (uint32_t i = 0; i < outputData->mNumberBuffers && i < input->mNumberBuffers; ++i) {
        AudioBuffer &buffer = outputData->mBuffers[i];
        buffer.mDataByteSize = frameCount * uint32_t(sizeof(float));
        // A host without memory is pointed at the input bus's buffers instead of getting a copy.
        // Otherwise samples are copied, unless input and output are already the same memory, where
        // memcpy must not be used.
        if (noMemory) {
            buffer.mData = input->mBuffers[i].mData;
        } else if (buffer.mData != input->mBuffers[i].mData) {
            std::memcpy(buffer.mData, input->mBuffers[i].mData, buffer.mDataByteSize);
        }
    }
    busy_.store(false, std::memory_order_release);
    return noErr;
}

bool SXOfflineRenderAudioUnit::render(AUAudioFrameCount frames, const AURenderPullInputBlock *pullInputBlock,
                                      const RenderBlock &renderBlock)
{
    if (frames == 0) {
        unitError("Can't render <= 0 seconds");
    }
    if (!pullInputBlock || !*pullInputBlock || !renderBlock) {
        unitError("SXOfflineRenderAudioUnit.render !pullInputBlock || !renderBlock");
    }
    AudioTimeStamp timestamp{};
    timestamp.mSampleTime = 0;
    timestamp.mFlags = kAudioTimeStampSampleHostTimeValid;
    // The bus holds maximumFramesToRender frames: chunks never ask for more.
    const AUAudioFrameCount most = std::min(kChunk, std::max<AUAudioFrameCount>(inputBus_.maxFrames, 1));
    lockForOffline();
    // Unlocks on each way out: the normal end, a block returning false, a failed pull, or an
    // exception from the block.
    struct Unlock {
        SXOfflineRenderAudioUnit *unit;
        ~Unlock() { unit->unlockForOffline(); }
    } unlock{this};
    for (AUAudioFrameCount done = 0; done < frames;) {
        // The last chunk takes what is left. For 44,100 frames and a bus of at least 1,024, that
        // is 43 chunks of 1,024 and one of 68.
        const AUAudioFrameCount chunk = std::min(frames - done, most);
        AudioUnitRenderActionFlags flags = 0;
        const OSStatus status = inputBus_.pullInputAudio(&flags, &timestamp, chunk, 0, *pullInputBlock);
        if (status != noErr) {
            throw NSError(NSOSStatusErrorDomain, status,
                          {{NSLocalizedDescriptionKey, std::string("Cached pullInputBlock failed")}});
        }
        if (!renderBlock(*inputBus_.mutableAudioBufferList, chunk)) {
            return false;
        }
        timestamp.mSampleTime += chunk;
        done += chunk;
    }
    return true;
}

const AURenderPullInputBlock *SXOfflineRenderAudioUnit::getPullInputBlock()
{
    // The time one render of maximum size covers. For 512 frames at 44,100 Hz it is about 11.6 ms,
    // so the loop gives up after roughly 46 ms.
    const auto cycle =
        std::chrono::duration<double>(double(maximumFramesToRender()) / defaultFormat->sampleRate());
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (const AURenderPullInputBlock *block = pullInputBlock_.load(std::memory_order_acquire)) {
            return block;
        }
        std::this_thread::sleep_for(cycle);
    }
    unitError("Node needs to be connected and engine needs to be running");
}

std::shared_ptr<AVAudioPCMBuffer> SXOfflineRenderAudioUnit::renderToBuffer(double duration)
{
    checkDuration(duration);
    const AURenderPullInputBlock *pull = getPullInputBlock();
    const auto frames = AUAudioFrameCount(std::llround(defaultFormat->sampleRate() * duration));
    // A positive duration can still round to no frames: 0.00001 s at 44,100 Hz is 0.441, so 0.
    // That ends in the error below instead of an empty buffer.
    auto buffer = frames > 0 ? AVAudioPCMBuffer::make(*defaultFormat, frames) : nullptr;
    if (!buffer) {
        unitError("renderToBuffer couldn't create buffer");
    }
    AUAudioFrameCount offset = 0;
    // The bus's buffers are refilled by each pull, so every chunk is copied out at once, behind
    // the ones before it.
    const bool ok = render(frames, pull, [&](const AudioBufferList &chunk, AUAudioFrameCount count) {
        for (uint32_t c = 0; c < chunk.mNumberBuffers && c < buffer->format().channelCount(); ++c) {
            std::memcpy(buffer->floatChannelData()[c] + offset, chunk.mBuffers[c].mData,
                        count * sizeof(float));
        }
        offset += count;
        return true;
    });
    if (!ok) {
        return nullptr;
    }
    buffer->setFrameLength(offset);
    return buffer;
}

bool SXOfflineRenderAudioUnit::renderToFile(const AVAudioFile::URL &url, double duration,
                                            const std::optional<AVAudioSettings> &settings)
{
    AVAudioSettings chosen;
    if (settings) {
        chosen = *settings;
    } else {
        // The extension comes with its dot, hence the dots in the comparisons; "Take.M4A" gives
        // ".m4a".
        const std::string extension = lowercased(url.extension().string());
        if (extension == ".mp4" || extension == ".m4a") {
            chosen = {{AVFormatIDKey, std::int64_t(kAudioFormatMPEG4AAC)},
                      {AVNumberOfChannelsKey, std::int64_t(defaultFormat->channelCount())},
                      {AVSampleRateKey, defaultFormat->sampleRate()}};
        } else {
            chosen = audioSettings(SXSettings::audioFormat());
            chosen[AVLinearPCMIsNonInterleaved] = false;
        }
    }
    // The duration and the pull block are checked before the file is opened, so a failure of
    // either leaves the url untouched.
    checkDuration(duration);
    const AURenderPullInputBlock *pull = getPullInputBlock();
    // The last two arguments set the layout of the buffers handed to write, not that of the file,
    // which follows the chosen settings.
    AVAudioFile file(forWriting, url, chosen, defaultFormat->commonFormat(), defaultFormat->isInterleaved());
    auto buffer = AVAudioPCMBuffer::make(*defaultFormat, maximumFramesToRender());
    if (!buffer) {
        unitError("renderToFile couldn't create buffer");
    }
    const auto frames = AUAudioFrameCount(std::llround(defaultFormat->sampleRate() * duration));
    return render(frames, pull, [&](const AudioBufferList &chunk, AUAudioFrameCount count) {
        for (uint32_t c = 0; c < chunk.mNumberBuffers && c < buffer->format().channelCount(); ++c) {
            std::memcpy(buffer->floatChannelData()[c], chunk.mBuffers[c].mData, count * sizeof(float));
        }
        // One buffer serves all chunks; its length limits the write to this chunk, so a short last
        // one doesn't drag along old samples.
        buffer->setFrameLength(count);
        file.write(*buffer);
        return true;
    });
}
