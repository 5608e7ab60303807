#pragma once

// An instrument unit that keeps the MIDI messages its render cycles receive, and a helper that
// renders one cycle of a unit outside any engine.

#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "support/UnitRendering.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace sxtest {

class RecordingInstrument : public AUAudioUnit {
  public:
    static inline const AudioComponentDescription kDescription{
        kAudioUnitType_MusicDevice, fourCharCode("rcrd"), fourCharCode("test"), 0, 0};

    /// Registers the class as "Recording Instrument" (again) and makes one as a node.
    static std::shared_ptr<AVAudioUnitMIDIInstrument> makeNode()
    {
        AUAudioUnit::registerSubclass<RecordingInstrument>(kDescription, "Recording Instrument", 1);
        std::shared_ptr<AVAudioUnit> made;
        AVAudioUnit::instantiate(kDescription, {}, [&](std::shared_ptr<AVAudioUnit> unit, std::optional<NSError>) {
            made = std::move(unit);
        });
        return std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(made);
    }

    RecordingInstrument()
    {
        outputs_ = std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::output,
                                                         std::vector{AUAudioUnitBus::make(AVAudioFormat(44100.0, 2))});
    }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() override { return outputs_; }

    AUInternalRenderBlock internalRenderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *, AUAudioFrameCount frames, std::int64_t,
                      AudioBufferList *output, const AURenderEvent *events, const AURenderPullInputBlock &) -> OSStatus {
            for (const AURenderEvent *e = events; e; e = e->head.next) {
                if (e->head.eventType == AURenderEventType::MIDI && count_ < received_.size()) {
                    received_[count_++] = {e->MIDI.data[0], e->MIDI.data[1], e->MIDI.data[2], e->MIDI.length};
                }
            }
            for (AudioBuffer &b : *output) {
                if (b.mData) {
                    std::fill_n(static_cast<float *>(b.mData), frames, 0.0f);
                }
            }
            return noErr;
        };
    }

    struct Message {
        std::uint8_t status, data1, data2;
        std::uint16_t length;
        friend bool operator==(const Message &, const Message &) = default;
    };
    std::vector<Message> received() const { return {received_.begin(), received_.begin() + long(count_)}; }

    /// One cycle outside an engine, so that queued messages arrive.
    void renderOneCycle()
    {
        renderCycle(*this, 64, sampleTime_);
        sampleTime_ += 64;
    }

  private:
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
    std::array<Message, 64> received_{};
    std::size_t count_ = 0;
    double sampleTime_ = 0;
};

/// The recording unit under a node made by `RecordingInstrument::makeNode`.
inline RecordingInstrument &recorder(const std::shared_ptr<AVAudioUnit> &node)
{
    return static_cast<RecordingInstrument &>(*node->audioUnit());
}

} // namespace sxtest
