// The sampler kernel's render cycle: 512 frames cut at two MIDI events, eleven ramps advanced
// per 16-frame chunk while one of them is moving, sixteen voices sounding.

#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerDSP.hpp"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// Drives a sampler kernel the way a host would, with a linked list of MIDI events and a parameter
// change in every render cycle. A looped tone is loaded and mapped before any note starts, and
// output buffers are attached before the first cycle. The timestamp and the events advance
// together, because event times are absolute sample positions.
constexpr double rate = 48000;
constexpr uint32_t block = 512;

void SamplerKernelCycle(benchmark::State &state)
{
    std::unique_ptr<SXDSPBase> base(static_cast<SXDSPBase *>(createSXSamplerDSP(2, rate)));
    // base keeps ownership; this reference only gives access to the derived type.
    auto &kernel = static_cast<SXSamplerDSP &>(*base);
    kernel.init(2, rate);
    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        // At 48 kHz, 375 Hz has a period of exactly 128 frames, so the tone holds 375 whole
        // periods and loops without a jump.
        tone[i] = float(0.25 * std::sin(2 * std::numbers::pi * 375.0 * double(i) / rate));
    }
    SXSampleDescriptor d;
    d.noteNumber = 69;
    d.noteFrequency = 375;
    d.maximumNoteNumber = 127;
    d.isLooping = true;
    SXSampleDataDescriptor data{d, float(rate), false, 1, int32_t(tone.size()), tone.data()};
    doSXSamplerLoadData(&kernel, &data);
    doSXSamplerBuildSimpleKeyMap(&kernel);
    kernel.setParameter(39, 0.05f, false);

    std::vector<float> left(block), right(block);
    AudioBufferList out;
    out.mNumberBuffers = 2;
    out.mBuffers[0] = {1, block * 4, left.data()};
    out.mBuffers[1] = {1, block * 4, right.data()};
    kernel.setBuffers(nullptr, &out);
    AudioTimeStamp stamp{};
    for (unsigned note = 48; note < 64; ++note) {
        doSXSamplerPlayNote(&kernel, uint8_t(note), 100, 0);
    }

    AURenderEvent events[2] = {};
    for (AURenderEvent &event : events) {
        event.MIDI.eventType = AURenderEventType::MIDI;
        event.MIDI.length = 3;
    }
    // The second event's next pointer stays null from the zero initialisation, which ends the
    // list; the events are linked in time order.
    events[0].MIDI.next = &events[1];
    bool high = false;
    for (auto _ : state) {
        // A note off and on again at two offsets, and a volume change ramping.
        events[0].MIDI.eventSampleTime = int64_t(stamp.mSampleTime) + 100;
        // Note 60 is one of the sixteen held, 48 to 63, so the note on at 300 restores it. The
        // cycle splits into 100, 200 and 212 frames.
        events[0].MIDI.data[0] = 0x80, events[0].MIDI.data[1] = 60;
        events[1].MIDI.eventSampleTime = int64_t(stamp.mSampleTime) + 300;
        events[1].MIDI.data[0] = 0x90, events[1].MIDI.data[1] = 60, events[1].MIDI.data[2] = 100;
        // The target alternates between 0.5 and 1, so every cycle has a change to ramp towards.
        kernel.setParameter(0, high ? 1.0f : 0.5f, false);
        high = !high;
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        kernel.processWithEvents(&stamp, block, events);
        stamp.mSampleTime += block;
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["ns_per_sample"] = benchmark::Counter(
        double(block) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SamplerKernelCycle);

} // namespace
