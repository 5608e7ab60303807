/*
 * Pins down how processWithEvents cuts a render cycle at its events' sample times, for both kernel
 * families. Each case is turned into a linked event list, run through a recording kernel and
 * compared as one line of text: p is a process call with its frame count and offset, r a ramp with
 * address, value and duration, m a MIDI note. With start 1000 and an event at 1100, 512 frames
 * become p100@0, the event, then p412@100. A final test follows MIDI events out through an output
 * block.
 */
#include "Sonorix/Core/DSPKernel.hpp"
#include "Sonorix/Core/SXDSPBase.hpp"

#include <gtest/gtest.h>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Writes down every call the segment walk makes; SXDSPBase kernels add the time they stand at.
template <class Kernel> struct Recording : Kernel {
    std::string log;
    void add(std::string entry)
    {
        // The test is made at compile time because the time member is read only for kernels
        // derived from SXDSPBase.
        if constexpr (std::is_base_of_v<SXDSPBase, Kernel>) {
            entry += "@" + std::to_string(this->now);
        }
        log += (log.empty() ? "" : " ") + entry;
    }
    void process(uint32_t frames, uint32_t offset) noexcept override
    {
        // Bypasses add because the number after the @ here is the buffer offset, not the sample
        // time.
        log += (log.empty() ? "" : " ") + ("p" + std::to_string(frames) + "@" + std::to_string(offset));
    }
    void startRamp(uint64_t address, float value, uint32_t duration) noexcept override
    {
        add("r" + std::to_string(address) + "=" + std::to_string(int(value)) + "/" +
            std::to_string(duration));
    }
    void handleMIDIEvent(const AUMIDIEvent &event) noexcept override
    {
        add("m" + std::to_string(event.data[1]));
    }
};
using RecordingKernel = Recording<SXDSPBase>;
using RecordingRampedKernel = Recording<DSPKernel>;

struct EventSpec {
    int64_t time;
    AURenderEventType type;
    uint64_t addressOrNote;
};

std::vector<AURenderEvent> makeList(const std::vector<EventSpec> &specs)
{
    // Sized up front: the next pointers refer into this storage, so the vector must not grow.
    // Returning it keeps the same heap block, and the links stay valid.
    std::vector<AURenderEvent> events(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        AURenderEvent &e = events[i];
        e = {};
        e.head.eventSampleTime = specs[i].time;
        e.head.eventType = specs[i].type;
        if (specs[i].type == AURenderEventType::MIDI) {
            e.MIDI.length = 3;
            e.MIDI.data[0] = 0x90;
            e.MIDI.data[1] = uint8_t(specs[i].addressOrNote);
            e.MIDI.data[2] = 100;
        } else {
            e.parameter.parameterAddress = specs[i].addressOrNote;
            // The value is ten times the address, so a log entry such as r5=50/64 shows that both
            // came from the same event.
            e.parameter.value = float(specs[i].addressOrNote * 10);
            e.parameter.rampDurationSampleFrames = specs[i].type == AURenderEventType::ParameterRamp ? 64 : 0;
        }
        e.head.next = i + 1 < specs.size() ? &events[i + 1] : nullptr;
    }
    return events;
}

constexpr auto P = AURenderEventType::Parameter;
constexpr auto R = AURenderEventType::ParameterRamp;
constexpr auto M = AURenderEventType::MIDI;
constexpr auto X = AURenderEventType::MIDISysEx;

struct Case {
    const char *name;
    double start;
    uint32_t frames;
    std::vector<EventSpec> events;
    const char *expected; // the SXDSPBase log
};

// Times are absolute. An event before the cycle is handled at the first frame (900 becomes 1000),
// and one at exactly start + frames is still handled, after the last segment. An ignored
// system-exclusive event still cuts the cycle: 32 frames come out as 8, 8 and 16.
const std::vector<Case> cases = {
    {"no events: one call", 1000, 512, {}, "p512@0"},
    {"frame count 0 handles nothing", 1000, 0, {{1000, P, 1}}, ""},
    {"event at the first frame comes first", 1000, 512, {{1000, P, 1}}, "r1=10/0@1000 p512@0"},
    {"event mid-cycle splits it", 1000, 512, {{1100, P, 1}}, "p100@0 r1=10/0@1100 p412@100"},
    {"equal times in list order, between the same segments",
     0,
     256,
     {{64, P, 1}, {64, M, 60}, {64, R, 2}},
     "p64@0 r1=10/0@64 m60@64 r2=20/64@64 p192@64"},
    {"late event before the first frame",
     1000,
     128,
     {{900, P, 3}, {1010, P, 4}},
     "r3=30/0@1000 p10@0 r4=40/0@1010 p118@10"},
    {"event at start + frameCount after the last frame", 1000, 128, {{1128, M, 61}}, "p128@0 m61@1128"},
    {"type 2 ramps with its own duration", 0, 32, {{8, R, 5}}, "p8@0 r5=50/64@8 p24@8"},
    {"system-exclusive events are ignored", 0, 32, {{8, X, 5}, {16, P, 6}}, "p8@0 p8@8 r6=60/0@16 p16@16"},
};

template <class Kernel> std::string run(const Case &c)
{
    auto events = makeList(c.events);
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = c.start;
    Kernel kernel;
    kernel.processWithEvents(&timestamp, c.frames, events.empty() ? nullptr : events.data());
    return kernel.log;
}

// The same calls, less the times at which events are handled (only SXDSPBase keeps them).
std::string withoutEventTimes(const std::string &log)
{
    std::string result;
    std::string token;
    // The added space ends the last token, so it is flushed like the others.
    for (char ch : log + " ") {
        if (ch != ' ') {
            token += ch;
            continue;
        }
        if (!token.empty()) {
            // p100@0 stays whole, as its @ gives an offset, while r1=10/0@1100 becomes r1=10/0.
            result +=
                (result.empty() ? "" : " ") + (token[0] == 'p' ? token : token.substr(0, token.find('@')));
        }
        token.clear();
    }
    return result;
}

TEST(ProcessWithEvents, CutsTheCycleAtEventTimes)
{
    for (const auto &c : cases) {
        EXPECT_EQ(run<RecordingKernel>(c), c.expected) << c.name;
        EXPECT_EQ(run<RecordingRampedKernel>(c), withoutEventTimes(c.expected))
            << "ramped family: " << c.name;
    }
}

TEST(ProcessWithEvents, MidiOutputGetsTheTimeWithinTheCycle)
{
    auto events = makeList({{1037, M, 64}, {1037, P, 1}, {1100, M, 65}});
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = 1000;
    RecordingRampedKernel kernel;
    std::vector<std::string> sent;
    // Receives the MIDI events only, each with its own sample time: 1037 and 1100 in a cycle that
    // starts at 1000. The parameter event at 1037 sends nothing.
    AUMIDIOutputEventBlock out = [&](AUEventSampleTime time, uint8_t cable, int64_t length,
                                     const uint8_t *bytes) {
        sent.push_back(std::to_string(time) + "/" + std::to_string(cable) + "/" + std::to_string(length) +
                       "/" + std::to_string(bytes[1]));
        return OSStatus(0);
    };
    kernel.processWithEvents(&timestamp, 256, events.data(), out);
    EXPECT_EQ(sent, (std::vector<std::string>{"1037/0/3/64", "1100/0/3/65"}));
}

} // namespace
