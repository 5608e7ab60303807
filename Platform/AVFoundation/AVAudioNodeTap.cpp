#include "Platform/AVFoundation/AVAudioNodeTap.hpp"

#include "Platform/AVFoundation/AVAudioNode.hpp"

#include <algorithm>
#include <chrono>

namespace {
// Room for a few of the tap's buffers, and for renders of the largest size at least.
constexpr AVAudioFrameCount kMinimumQueueFrames = 16384;
constexpr auto kIdlePoll = std::chrono::milliseconds(1);
} // namespace

AVAudioNodeTap::AVAudioNodeTap(AVAudioNodeBus bus, AVAudioFrameCount bufferSize, const AVAudioFormat &format,
                               AVAudioNodeTapBlock block, AVAudioChannelCount sourceChannels)
    : bus_(bus), bufferSize_(std::max<AVAudioFrameCount>(bufferSize, 1)), format_(format),
      block_(std::move(block))
{
    const AVAudioChannelCount channels =
        std::clamp<AVAudioChannelCount>(sourceChannels, 1, AudioBufferList::kMaxBuffers);
    queueFormat_ = AVAudioFormat(AVAudioCommonFormat::pcmFormatFloat32, format.sampleRate(), channels, false)
                       .streamDescription();
    const std::uint64_t frames = std::max<std::uint64_t>(std::uint64_t(bufferSize_) * 4, kMinimumQueueFrames);
    const std::uint64_t bytes = frames * channels * sizeof(float) * 2;
    TPCircularBufferInit(&queue_, std::uint32_t(std::min<std::uint64_t>(bytes, 0x10000000)));
    thread_ = std::thread([this] { run(); });
}

AVAudioNodeTap::~AVAudioNodeTap()
{
    stop();
    TPCircularBufferCleanup(&queue_);
}

void AVAudioNodeTap::stop()
{
    stopping_.store(true, std::memory_order_release);
    if (thread_.joinable()) {
        thread_.join();
    }
}

void AVAudioNodeTap::push(const AudioBufferList &rendered, AVAudioFrameCount frames,
                          const AudioTimeStamp &timeStamp) noexcept
{
    if (stopping_.load(std::memory_order_acquire)) {
        return;
    }
    if (TPCircularBufferCopyAudioBufferList(&queue_, &rendered, &timeStamp, frames, &queueFormat_)) {
        queued_.fetch_add(1, std::memory_order_release);
    }
}

bool AVAudioNodeTap::waitForDeliveries(double timeoutSeconds) const
{
    const std::uint64_t target = queued_.load(std::memory_order_acquire);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(timeoutSeconds, 0.0));
    while (taken_.load(std::memory_order_acquire) < target) {
        if (stopping_.load(std::memory_order_acquire) || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kIdlePoll);
    }
    return true;
}

void AVAudioNodeTap::run()
{
    while (!stopping_.load(std::memory_order_acquire)) {
        if (!drain()) {
            std::this_thread::sleep_for(kIdlePoll);
        }
    }
}

bool AVAudioNodeTap::drain()
{
    bool any = false;
    AudioTimeStamp stamp;
    while (!stopping_.load(std::memory_order_acquire)) {
        const AudioBufferList *entry = TPCircularBufferNextBufferList(&queue_, &stamp);
        if (entry == nullptr) {
            break;
        }
        any = true;
        if (!filling_) {
            filling_ = AVAudioPCMBuffer::make(format_, bufferSize_);
        }
        const AVAudioFrameCount have = filling_->frameLength();
        // A gap (a render dropped, the engine restarted) starts the buffer afresh.
        if (have == 0 || stamp.mSampleTime != fillingTime_.mSampleTime + have) {
            filling_->setFrameLength(0);
            fillingTime_ = stamp;
        }
        const AVAudioFrameCount length = filling_->frameLength();
        const auto available = AVAudioFrameCount(
            entry->mNumberBuffers > 0 ? entry->mBuffers[0].mDataByteSize / sizeof(float) : 0);
        const AVAudioFrameCount n = std::min(bufferSize_ - length, available);
        AudioBufferList into;
        into.mNumberBuffers = std::min(format_.channelCount(), AudioBufferList::kMaxBuffers);
        for (std::uint32_t c = 0; c < into.mNumberBuffers; ++c) {
            into.mBuffers[c] = {1, n * std::uint32_t(sizeof(float)),
                                filling_->floatChannelData()[c] + length};
        }
        AVAudioCopyChannels(entry, into, n);
        filling_->setFrameLength(length + n);
        if (n >= available) {
            TPCircularBufferConsumeNextBufferList(&queue_);
            taken_.fetch_add(1, std::memory_order_release);
        } else {
            TPCircularBufferConsumeNextBufferListPartial(&queue_, n, &queueFormat_);
        }
        if (filling_->frameLength() == bufferSize_) {
            auto full = std::move(filling_);
            filling_.reset();
            block_(full, AVAudioTime(fillingTime_, format_.sampleRate()));
        }
    }
    return any;
}
