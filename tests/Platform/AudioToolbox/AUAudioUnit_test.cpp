/*
 * Drives audio units from registration to rendering with two small subclasses, one that logs the
 * events it is handed and one whose initialisation throws. A helper calls the render block
 * directly, so a test picks the start time and frame count of each cycle. Events enter through the
 * schedule blocks and come back as one string per cycle, which lets merging and order be compared
 * as text. Rendering needs allocated resources, while the frame limit and the bus formats can
 * change only when none are held. Registrations go through static calls and are not undone here,
 * so the tests use different subtype codes.
 */
#include "Platform/AudioToolbox/AUAudioUnit.hpp"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes down the events each render cycle receives: "time:type:address-or-note".
class EventLoggingUnit : public AUAudioUnit {
  public:
    // Gets one entry per cycle that reaches the block: an empty string if the cycle had no events,
    // and no entry at all if the render call was refused.
    std::vector<std::string> cycles;
    AUInternalRenderBlock internalRenderBlock() override
    {
        // The block captures the unit by pointer and must not be called after the unit is gone.
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *, AUAudioFrameCount, std::int64_t,
                      AudioBufferList *, const AURenderEvent *event, const AURenderPullInputBlock &) {
            std::string cycle;
            // Events arrive as a linked list, and the log keeps the list's own order, so a sorting
            // error shows up in the string.
            for (; event; event = event->head.next) {
                // The event type decides which member may be read: a MIDI event gives its second
                // byte, the note number, and others the parameter address. A note-on for 60 at
                // time 1100 logs "1100:8:60", a parameter event for address 7 at time 900 logs
                // "900:1:7".
                const bool midi = event->head.eventType == AURenderEventType::MIDI;
                cycle += (cycle.empty() ? "" : " ") + std::to_string(event->head.eventSampleTime) + ":" +
                         std::to_string(int(event->head.eventType)) + ":" +
                         std::to_string(midi ? event->MIDI.data[1] : event->parameter.parameterAddress);
            }
            cycles.push_back(cycle);
            return noErr;
        };
    }
};

class FailingUnit : public AUAudioUnit {
  protected:
    void initWithComponentDescription(const AudioComponentDescription &d,
                                      AudioComponentInstantiationOptions o) override
    {
        // The base class initialises first, so the failure comes from a unit that is already
        // partly set up.
        AUAudioUnit::initWithComponentDescription(d, o);
        // Thrown here, the status must reach the completion handler as an NSError and not escape
        // from instantiate.
        throwOSStatusError(kAudioUnitErr_FailedInitialization);
    }
};

// The subtype needs exactly four characters, since fourCharCode gives 0 for a shorter string and
// such descriptions would no longer differ.
AudioComponentDescription describe(const char *subtype)
{
    return {kAudioUnitType_Effect, fourCharCode(subtype), fourCharCode("Test"), 0, 0};
}

// Runs one cycle covering sampleTime up to, but not including, sampleTime + frames, and returns
// the block's status. The pull block is empty because the logging unit asks for no input.
OSStatus renderCycle(AUAudioUnit &unit, double sampleTime, AUAudioFrameCount frames)
{
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = sampleTime;
    // A timestamp says by flag which of its fields count; here only the sample time does.
    timestamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioBufferList list;
    AudioUnitRenderActionFlags flags = 0;
    return unit.renderBlock()(&flags, &timestamp, frames, 0, &list, {});
}

TEST(AudioComponentDescription, FourCharacterCodesPutTheFirstCharacterHigh)
{
    // The bytes of "aufx" are 61 75 66 78 in hex, and 0x61756678 is 1635083896.
    EXPECT_EQ(fourCharCode("aufx"), 1635083896u);
    EXPECT_EQ(fourCharCode("aumu"), 0x61756D75u);
    EXPECT_EQ(fourCharCode("abc"), 0u);
}

TEST(AUAudioUnitRegistry, InstantiatesByDescriptionAtOnce)
{
    AUAudioUnit::registerSubclass<EventLoggingUnit>(describe("reg1"), "First", 1);
    // Same description as the line above but another class, name and version, so the checks below
    // can tell which registration was used.
    AUAudioUnit::registerSubclass<AUAudioUnit>(describe("reg1"), "Replaced", 2);

    std::shared_ptr<AUAudioUnit> made;
    bool completed = false;
    AUAudioUnit::instantiate(describe("reg1"), kAudioComponentInstantiation_LoadInProcess,
                             [&](std::shared_ptr<AUAudioUnit> unit, std::optional<NSError> error) {
                                 completed = true;
                                 made = unit;
                                 EXPECT_FALSE(error);
                             });
    // The handler writes to locals by reference, and made is read right after the call, so a late
    // completion has to stop the test here.
    ASSERT_TRUE(completed) << "in-process units complete before instantiate returns";
    ASSERT_TRUE(made);
    EXPECT_EQ(made->audioUnitName(), "Replaced");
    EXPECT_EQ(made->componentVersion(), 2u);
    EXPECT_EQ(dynamic_cast<EventLoggingUnit *>(made.get()), nullptr)
        << "the second registration replaced the first";
    EXPECT_EQ(made->componentDescription().componentSubType, fourCharCode("reg1"));
}

TEST(AUAudioUnitRegistry, ReportsFailures)
{
    AUAudioUnit::registerSubclass<FailingUnit>(describe("fail"), "Failing", 1);
    const struct {
        const char *subtype;
        long code;
    } cases[] = {{"fail", kAudioUnitErr_FailedInitialization}, {"none", kAudioComponentErr_InvalidComponent}};
    for (const auto &c : cases) {
        std::optional<NSError> reported;
        // Starts as true so that a handler that is never called, or one that passes a unit, fails
        // the check.
        bool gotUnit = true;
        AUAudioUnit::instantiate(describe(c.subtype), {},
                                 [&](std::shared_ptr<AUAudioUnit> unit, std::optional<NSError> e) {
                                     gotUnit = unit != nullptr;
                                     reported = e;
                                 });
        EXPECT_FALSE(gotUnit) << c.subtype;
        ASSERT_TRUE(reported) << c.subtype;
        EXPECT_EQ(reported->code(), c.code) << c.subtype;
        EXPECT_EQ(reported->domain(), NSOSStatusErrorDomain);
    }
}

TEST(AUAudioUnitRenderBlock, RefusesUnallocatedUnitsAndTooManyFrames)
{
    auto unit = AUAudioUnit::make<EventLoggingUnit>(describe("rend"));
    EXPECT_EQ(renderCycle(*unit, 0, 512), kAudioUnitErr_Uninitialized);
    // The limit must be set before allocation, as the refusal of 1024 further down shows.
    unit->setMaximumFramesToRender(512);
    unit->allocateRenderResources();
    EXPECT_EQ(renderCycle(*unit, 0, 512), noErr);
    // A single frame above the limit of 512 is enough for a refusal.
    EXPECT_EQ(renderCycle(*unit, 0, 513), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ(unit->cycles.size(), 1u) << "a refused call renders nothing";
    EXPECT_THROW(unit->setMaximumFramesToRender(1024), NSError) << "not while allocated";
    EXPECT_THROW(unit->allocateRenderResources(), NSError) << "allocations come in pairs";
    unit->deallocateRenderResources();
    // Giving the resources back returns the unit to the state in which it refuses to render.
    EXPECT_EQ(renderCycle(*unit, 0, 512), kAudioUnitErr_Uninitialized);
}

TEST(AUAudioUnitRenderBlock, MergesScheduledEventsIntoTheirCycles)
{
    // The three cycles below cover 1000 to 1255, 1256 to 1511 and 1512 to 1767. Events are
    // scheduled out of order on purpose, so the log shows the sorting and not the order of the
    // calls.
    auto unit = AUAudioUnit::make<EventLoggingUnit>(describe("evts"));
    unit->allocateRenderResources();
    const auto &schedule = unit->scheduleParameterBlock();
    const uint8_t noteOn[3] = {0x90, 60, 100};
    schedule(1300, 0, 5, 1.0f);                            // a later cycle
    // Immediate times are offsets from the start of the next cycle: with a start of 1000 this
    // event is logged at 1010.
    schedule(AUEventSampleTimeImmediate + 10, 0, 2, 1.0f); // 10 frames into the next cycle
    // The ramp length of 16 frames makes this a ramp event, logged with type 2 where plain
    // parameter events have type 1.
    schedule(AUEventSampleTimeImmediate, 16, 1, 1.0f);     // at its start, ramped
    unit->scheduleMIDIEventBlock()(1100, 0, 3, noteOn);
    schedule(1100, 0, 6, 1.0f); // the same time: after the note, as scheduled
    // Its time lies before the first cycle begins. It is delivered there all the same and keeps
    // its own time of 900.
    schedule(900, 0, 7, 1.0f);  // late: first of all

    EXPECT_EQ(renderCycle(*unit, 1000, 256), noErr);
    EXPECT_EQ(renderCycle(*unit, 1256, 256), noErr);
    EXPECT_EQ(renderCycle(*unit, 1512, 256), noErr);
    EXPECT_EQ(unit->cycles,
              (std::vector<std::string>{"900:1:7 1000:2:1 1010:1:2 1100:8:60 1100:1:6", "1300:1:5", ""}));
}

TEST(AUAudioUnitRenderBlock, EventsFromManyThreadsAllArriveInTheirOrder)
{
    auto unit = AUAudioUnit::make<EventLoggingUnit>(describe("mult"));
    unit->allocateRenderResources();
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // The address holds the thread and the position: 2005 is the sixth event of thread
                // 2. This works as long as kEach stays at 1000 or less.
                unit->scheduleParameterBlock()(AUEventSampleTimeImmediate, 0,
                                               AUParameterAddress(t * 1000 + i), 0.0f);
            }
        });
    }
    // All producers finish before the first cycle, so the 800 events are already waiting and the
    // result does not depend on thread timing.
    for (auto &p : producers) {
        p.join();
    }
    // The results of all four cycles are added up below, so it does not matter which of them
    // delivers an event.
    for (int cycle = 0; cycle < 4; ++cycle) {
        ASSERT_EQ(renderCycle(*unit, cycle * 64.0, 64), noErr);
    }
    std::map<int, std::vector<int>> byThread;
    for (const auto &cycle : unit->cycles) {
        size_t at = 0;
        // Finds each parameter event by its type field; stoi then reads the address and stops at
        // the space before the next event.
        while ((at = cycle.find(":1:", at)) != std::string::npos) {
            const int address = std::stoi(cycle.substr(at + 3));
            byThread[address / 1000].push_back(address % 1000);
            at += 3;
        }
    }
    ASSERT_EQ(byThread.size(), size_t(kThreads));
    for (const auto &[thread, order] : byThread) {
        ASSERT_EQ(order.size(), size_t(kEach)) << "thread " << thread;
        for (int i = 0; i < kEach; ++i) {
            // Only the order within one thread is fixed. How the threads' events interleave is
            // left open.
            ASSERT_EQ(order[i], i) << "thread " << thread;
        }
    }
}

TEST(AUAudioUnitBus, FormatChangesAreChecked)
{
    auto unit = AUAudioUnit::make<EventLoggingUnit>(describe("buss"));
    auto bus = AUAudioUnitBus::make(AVAudioFormat(44100, 2));
    // This limit is what makes the three-channel format below fail.
    bus->setMaximumChannelCount(2);
    // The array ties the bus to the unit, which is how the bus can refuse a new format while the
    // unit holds render resources.
    AUAudioUnitBusArray outputs(*unit, AUAudioUnitBusType::output, {bus});
    EXPECT_EQ(outputs.count(), 1u);
    EXPECT_EQ(outputs[0]->busType(), AUAudioUnitBusType::output);

    bus->setFormat(AVAudioFormat(48000, 1));
    EXPECT_EQ(bus->format(), AVAudioFormat(48000, 1));
    EXPECT_THROW(bus->setFormat(AVAudioFormat(48000, 3)), NSError) << "above the maximum channel count";
    EXPECT_THROW(bus->setFormat(AVAudioFormat(AVAudioCommonFormat::pcmFormatInt16, 48000, 2, true)), NSError);
    unit->allocateRenderResources();
    EXPECT_THROW(bus->setFormat(AVAudioFormat(44100, 2)), NSError) << "not while allocated";
    // The three refused changes have left the last accepted format in place.
    EXPECT_EQ(bus->format(), AVAudioFormat(48000, 1));
}

} // namespace
