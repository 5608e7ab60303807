#pragma once

// An instrument unit that hands each three-byte MIDI message its render cycles receive to a
// function, with the frame it lands on, and renders itself a cycle at a time at its own frames.

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AudioToolbox/AUAudioUnit.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sxtest {

class TimedMIDIRecorder : public AUAudioUnit {
  public:
    static constexpr AUAudioFrameCount kLargest = 4096;
    using Take =
        std::function<void(std::int64_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)>;

    explicit TimedMIDIRecorder(Take take) : take_(std::move(take))
    {
        outputs_ = std::make_shared<AUAudioUnitBusArray>(
            *this, AUAudioUnitBusType::output, std::vector{AUAudioUnitBus::make(AVAudioFormat(44100.0, 2))});
        allocateRenderResources();
    }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() override { return outputs_; }
    AUInternalRenderBlock internalRenderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *, AUAudioFrameCount, std::int64_t,
                      AudioBufferList *, const AURenderEvent *events,
                      const AURenderPullInputBlock &) -> OSStatus {
            for (const AURenderEvent *e = events; e; e = e->head.next) {
                if (e->head.eventType == AURenderEventType::MIDI && e->MIDI.length == 3) {
                    take_(e->MIDI.eventSampleTime, e->MIDI.data[0], e->MIDI.data[1], e->MIDI.data[2]);
                }
            }
            return noErr;
        };
    }
    /// One cycle of `frames` (at most `kLargest`) from the frame where the last one ended.
    void render(AUAudioFrameCount frames)
    {
        AudioBufferList list;
        list.mNumberBuffers = 2;
        for (std::uint32_t c = 0; c < 2; ++c) {
            list.mBuffers[c] = {1, frames * std::uint32_t(sizeof(float)), scratch_.data() + c * kLargest};
        }
        AudioTimeStamp stamp;
        stamp.mSampleTime = double(frame_);
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        renderBlock()(&flags, &stamp, frames, 0, &list, nullptr);
        frame_ += frames;
    }
    std::int64_t frame() const { return frame_; }

  private:
    Take take_;
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
    std::array<float, 2 * kLargest> scratch_{};
    std::int64_t frame_ = 0;
};

} // namespace sxtest
