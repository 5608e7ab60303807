/*
 * Implements the audio unit base class, its buses and the process-wide registry that creates units
 * by description. A host looks a unit up through the registry, allocates its render resources, and
 * then calls the render block once per cycle. Each of those calls passes its checks, runs the
 * pre-render notifies, collects the events due, runs the unit's internal block and finishes with
 * the post-render notifies. Parameter and MIDI changes reach that path through a lock-free queue.
 * One shared atomic flag tells the unit, its bus arrays and their buses whether resources are
 * allocated, and settings that rendering relies on are refused while it is set.
 */
#include "Platform/AudioToolbox/AUAudioUnit.hpp"

#include "Platform/AudioToolbox/AURenderContext.hpp"

#include "Platform/AVFoundation/SystemEffects/AUSystemEffect.hpp"
#include "Platform/AVFoundation/SystemInstruments/AUSineInstrument.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>

// Builds the error without throwing it, so that instantiate can hand it to a completion. An empty
// reason leaves the failure-reason key out of the user info instead of storing an empty string.
NSError osStatusError(OSStatus status, const std::string &reason)
{
    NSError::UserInfo info;
    if (!reason.empty()) {
        info[NSLocalizedFailureReasonErrorKey] = reason;
    }
    return NSError(NSOSStatusErrorDomain, status, std::move(info));
}

void throwOSStatusError(OSStatus status, const std::string &reason)
{
    throw osStatusError(status, reason);
}

// ---------------------------------------------------------------------------------------------
// Buses

std::shared_ptr<AUAudioUnitBus> AUAudioUnitBus::make(const AVAudioFormat &format)
{
    if (!format.isStandard()) {
        throwOSStatusError(kAudioUnitErr_FormatNotSupported, "bus format must be deinterleaved 32-bit float");
    }
    return std::make_shared<AUAudioUnitBus>(Key{}, format);
}

AUAudioUnitBus::AUAudioUnitBus(Key, const AVAudioFormat &format) : format_(format) {}

void AUAudioUnitBus::setFormat(const AVAudioFormat &format)
{
    // A bus that was never placed in an array has no owner flag, so its format can change at any
    // time. This check comes first: while resources are allocated even an unsupported format
    // reports the initialized error.
    if (ownerAllocated_ && ownerAllocated_->load()) {
        throwOSStatusError(kAudioUnitErr_Initialized,
                           "bus format cannot change while render resources are allocated");
    }
    if (!format.isStandard() || format.channelCount() > maximumChannelCount_) {
        throwOSStatusError(kAudioUnitErr_FormatNotSupported,
                           "bus format not supported: " + format.description());
    }
    format_ = format;
}

// Takes a share of the owner's flag, not a pointer to the owner, so a bus array or bus that
// outlives its unit can still read it.
AUAudioUnitBusArray::AUAudioUnitBusArray(AUAudioUnit &owner, AUAudioUnitBusType busType,
                                         std::vector<std::shared_ptr<AUAudioUnitBus>> busses)
    : busType_(busType), ownerAllocated_(owner.allocated_)
{
    replaceBusses(std::move(busses));
}

// Adopts the buses: each gets its position, this array's type and the owner's flag, which is what
// makes setFormat refuse changes during rendering. Null entries are removed before numbering, so
// indices stay contiguous: {a, null, b} gives a index 0 and b index 1.
void AUAudioUnitBusArray::replaceBusses(std::vector<std::shared_ptr<AUAudioUnitBus>> busses)
{
    std::erase(busses, nullptr);
    for (std::size_t i = 0; i < busses.size(); ++i) {
        busses[i]->index_ = i;
        busses[i]->busType_ = busType_;
        busses[i]->ownerAllocated_ = ownerAllocated_;
    }
    busses_ = std::move(busses);
}

// ---------------------------------------------------------------------------------------------
// Scheduled events: any thread queues, the render thread turns them into the cycle's list.

struct AUAudioUnit::ScheduledEvents {
    // Positions grow without being reset and are masked down to a cell, which needs a power of
    // two: position 1030 & 1023 is cell 6.
    static constexpr std::size_t kQueueSize = 1024; // a power of two
    // Also the size of the cycle array, so even a cycle in which every pending event is due fits.
    static constexpr std::size_t kMaxPending = 512;

    struct Cell {
        // Says whose turn the cell is. For position p, the value p means free for the producer
        // that claims p, and p + 1 means filled and ready to be popped. After the pop it becomes p
        // + 1024, the position that uses the same cell on the next lap.
        std::atomic<std::size_t> sequence;
        AURenderEvent event;
        std::uint64_t cycle; // the engine cycle that sent it from a render; 0 for none
    };

    ScheduledEvents()
    {
        // Every cell starts free for the first lap. Relaxed order is enough because no other
        // thread has the queue yet.
        for (std::size_t i = 0; i < kQueueSize; ++i) {
            cells[i].sequence.store(i, std::memory_order_relaxed);
        }
    }

    // Bounded multi-producer queue: a full queue drops the event rather than block.
    bool push(const AURenderEvent &event, std::uint64_t fromCycle = 0) noexcept
    {
        std::size_t position = enqueuePosition.load(std::memory_order_relaxed);
        for (;;) {
            Cell &cell = cells[position & (kQueueSize - 1)];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            // Compared as a signed difference, so a cell that lags behind the position shows as
            // negative.
            const auto difference = std::intptr_t(sequence) - std::intptr_t(position);
            if (difference == 0) {
                // Claims the position against other producers. On failure the exchange loads the
                // current position into the local variable, so the loop retries with it.
                if (enqueuePosition.compare_exchange_weak(position, position + 1,
                                                          std::memory_order_relaxed)) {
                    cell.event = event;
                    cell.cycle = fromCycle;
                    // Publishes the cell. The release pairs with the acquire in pop, so the
                    // consumer sees the event and cycle written above; storing the sequence
                    // earlier would expose a half-written event.
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (difference < 0) {
                // The cell still holds an event from the previous lap, so the queue is full. For
                // example, position 1024 finds cell 0 at sequence 1 when its first event has not
                // been popped.
                return false;
            } else {
                // Another producer has already taken this position, so start again from the latest
                // one.
                position = enqueuePosition.load(std::memory_order_relaxed);
            }
        }
    }

    // For a single consumer: dequeuePosition is a plain integer, so two threads must not pop at
    // once. It also returns false when a producer has claimed the next cell but not yet published
    // it; events queued behind that cell then wait for a later call.
    bool pop(AURenderEvent &event, std::uint64_t &fromCycle) noexcept
    {
        const std::size_t position = dequeuePosition;
        Cell &cell = cells[position & (kQueueSize - 1)];
        if (cell.sequence.load(std::memory_order_acquire) != position + 1) {
            return false;
        }
        event = cell.event;
        fromCycle = cell.cycle;
        dequeuePosition = position + 1;
        // Frees the cell for the next lap, after its contents were copied out. With position 5 the
        // sequence becomes 1029, which the producer claiming position 1029 looks for.
        cell.sequence.store(position + kQueueSize, std::memory_order_release);
        return true;
    }

    // Render thread: the events due before the end of this cycle, linked in time order (equal
    // times in the order they were scheduled). Later events wait for their cycle.
    const AURenderEvent *eventsForCycle(AUEventSampleTime cycleStart, AUAudioFrameCount frameCount) noexcept
    {
        AURenderEvent event;
        std::uint64_t fromCycle = 0;
        // When the pending list is full, the rest stay in the queue for a later cycle. An
        // immediate event left there gets its time from the cycle that finally pops it.
        while (pendingCount < kMaxPending && pop(event, fromCycle)) {
            AUEventSampleTime &time = event.head.eventSampleTime;
            if (time >= AUEventSampleTimeImmediate &&
                time < AUEventSampleTimeImmediate + INT64_C(4294967296)) {
                // Times in this window are offsets from the start of the cycle, not positions on
                // the timeline. With a cycle starting at 48000, immediate + 10 becomes 48010.
                time = cycleStart + (time - AUEventSampleTimeImmediate);
                // Sent earlier in this same engine cycle: it belongs to the next one.
                if (fromCycle != 0 && fromCycle == AURenderContext::cycle()) {
                    // The unit had not yet rendered when the event was sent, so without this shift
                    // it would sound a cycle early. With 512 frames, 48010 becomes 48522 and stays
                    // pending. Had the unit rendered already, the event is popped in the next
                    // cycle, where the numbers differ and no shift is added.
                    time += AUEventSampleTime(frameCount);
                }
            }
            auto *end = pending + pendingCount;
            // Takes the place after any equal times, which keeps scheduling order: a new 200 in
            // 100, 200, 200, 300 goes before the 300.
            auto *at = std::upper_bound(pending, end, time, [](AUEventSampleTime t, const AURenderEvent &e) {
                return t < e.head.eventSampleTime;
            });
            // Shifts the tail up one slot, starting from the back because the ranges overlap. The
            // loop condition guarantees the spare slot.
            std::move_backward(at, end, end + 1);
            *at = event;
            ++pendingCount;
        }
        const AUEventSampleTime cycleEnd = cycleStart + AUEventSampleTime(frameCount);
        std::size_t due = 0;
        // The end is exclusive: for a cycle from 1000 with 512 frames, 1511 is due and 1512 waits.
        // Events whose time has already passed count as due too and keep their old timestamps.
        while (due < pendingCount && pending[due].head.eventSampleTime < cycleEnd) {
            ++due;
        }
        if (due == 0) {
            return nullptr;
        }
        // Due events move to an array of their own, since closing the gap in pending overwrites
        // their slots. The returned list stays valid until the next call.
        std::copy(pending, pending + due, cycle);
        std::move(pending + due, pending + pendingCount, pending);
        pendingCount -= due;
        for (std::size_t i = 0; i < due; ++i) {
            // Links are set only now because they must point at the copies in the cycle array; the
            // last one ends the list with null.
            cycle[i].head.next = i + 1 < due ? &cycle[i + 1] : nullptr;
        }
        return cycle;
    }

    Cell cells[kQueueSize];
    std::atomic<std::size_t> enqueuePosition{0};
    std::size_t dequeuePosition = 0;
    AURenderEvent pending[kMaxPending];
    std::size_t pendingCount = 0;
    AURenderEvent cycle[kMaxPending];
};

// ---------------------------------------------------------------------------------------------
// The unit

AUAudioUnit::AUAudioUnit()
    : allocated_(std::make_shared<std::atomic<bool>>(false)), scheduled_(std::make_shared<ScheduledEvents>())
{
    // The bus arrays read the owner's allocated flag in their constructor, so they can be made
    // only after the initialiser list has created it.
    emptyInputs_ = std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::input);
    emptyOutputs_ = std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::output);
    renderBlock_ = [this](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *timestamp,
                          AUAudioFrameCount frames, std::int64_t bus, AudioBufferList *output,
                          const AURenderPullInputBlock &pull) {
        return render(flags, timestamp, frames, bus, output, pull);
    };
    // The schedule blocks capture this shared pointer instead of the unit, so calling one after
    // the unit is gone still reaches a live queue. The render block above captures the unit itself
    // and must not be called after its destruction.
    std::shared_ptr<ScheduledEvents> queue = scheduled_;
    scheduleParameter_ = [queue](AUEventSampleTime time, AUAudioFrameCount rampFrames,
                                 AUParameterAddress address, AUValue value) {
        AURenderEvent event{};
        event.parameter.eventSampleTime = time;
        event.parameter.eventType =
            rampFrames > 0 ? AURenderEventType::ParameterRamp : AURenderEventType::Parameter;
        event.parameter.rampDurationSampleFrames = rampFrames;
        event.parameter.parameterAddress = address;
        event.parameter.value = value;
        queue->push(event);
    };
    scheduleMIDI_ = [queue](AUEventSampleTime time, uint8_t cable, std::int64_t length,
                            const uint8_t *bytes) {
        // Messages that are empty, null or longer than three bytes are ignored without an error,
        // which keeps the copy below within the three-byte limit of a queued message.
        if (length <= 0 || length > 3 || bytes == nullptr) {
            return;
        }
        AURenderEvent event{};
        event.MIDI.eventSampleTime = time;
        event.MIDI.eventType = AURenderEventType::MIDI;
        event.MIDI.cable = cable;
        event.MIDI.length = uint16_t(length);
        std::memcpy(event.MIDI.data, bytes, std::size_t(length));
        queue->push(event);
    };
}

AUAudioUnit::~AUAudioUnit() = default;

// Tags the event with the sending cycle so that eventsForCycle can tell whether this unit rendered
// before or after the sender. A cycle of 0 means no tag, and the event then applies in the next
// cycle that pops it. The cable stays zero.
void AUAudioUnit::scheduleMIDIEventAfterCycle(std::uint64_t cycle, AUEventSampleTime offset, std::int64_t length,
                                              const uint8_t *bytes) noexcept
{
    if (length <= 0 || length > 3 || bytes == nullptr) {
        return;
    }
    AURenderEvent event{};
    event.MIDI.eventSampleTime = AUEventSampleTimeImmediate + offset;
    event.MIDI.eventType = AURenderEventType::MIDI;
    event.MIDI.length = uint16_t(length);
    std::memcpy(event.MIDI.data, bytes, std::size_t(length));
    scheduled_->push(event, cycle);
}

void AUAudioUnit::initWithComponentDescription(const AudioComponentDescription &description,
                                               AudioComponentInstantiationOptions)
{
    description_ = description;
}

std::shared_ptr<AUAudioUnitBusArray> AUAudioUnit::inputBusses()
{
    return emptyInputs_;
}

std::shared_ptr<AUAudioUnitBusArray> AUAudioUnit::outputBusses()
{
    return emptyOutputs_;
}

// The block is fetched and checked before anything is stored, so a throw leaves the unit
// unallocated. An override that needs to undo a successful base call can clear the flag through
// setRenderResourcesAllocated.
void AUAudioUnit::allocateRenderResources()
{
    if (renderResourcesAllocated()) {
        throwOSStatusError(kAudioUnitErr_Initialized, "render resources are already allocated");
    }
    auto block = internalRenderBlock();
    if (!block) {
        throwOSStatusError(kAudioUnitErr_FailedInitialization, "the unit has no render block");
    }
    internalBlock_ = std::move(block);
    // Set last and with release order: a render that reads true with acquire also sees the
    // internal block stored above.
    allocated_->store(true, std::memory_order_release);
}

// Later render calls return the uninitialized error. The internal block is kept until the next
// allocation replaces it.
void AUAudioUnit::deallocateRenderResources()
{
    allocated_->store(false, std::memory_order_release);
}

void AUAudioUnit::setMaximumFramesToRender(AUAudioFrameCount frames)
{
    // render compares each frame count with this plain field, so it has to stay fixed while
    // renders can run.
    if (renderResourcesAllocated()) {
        throwOSStatusError(kAudioUnitErr_Initialized, "maximumFramesToRender cannot change while allocated");
    }
    maximumFramesToRender_ = frames;
}

std::optional<PropertyList::Dictionary> AUAudioUnit::fullState() const
{
    // The codes are widened to 64 bits, so one with its top bit set stays positive.
    return PropertyList::Dictionary{{"type", PropertyList(std::int64_t(description_.componentType))},
                                    {"subtype", PropertyList(std::int64_t(description_.componentSubType))},
                                    {"manufacturer", PropertyList(std::int64_t(description_.componentManufacturer))},
                                    {"version", PropertyList(std::int64_t(version_))}};
}

// The default block captures nothing, so it does not depend on the unit's lifetime. It uses the
// output list unchecked because render has already refused a null one.
AUInternalRenderBlock AUAudioUnit::internalRenderBlock()
{
    return [](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *, AUAudioFrameCount frames,
              std::int64_t, AudioBufferList *output, const AURenderEvent *,
              const AURenderPullInputBlock &) -> OSStatus {
        for (AudioBuffer &buffer : *output) {
            // Buffers without memory are skipped. The size covers interleaved channels too: 512
            // frames of one channel clear 2048 bytes.
            if (buffer.mData) {
                std::memset(buffer.mData, 0, std::size_t(frames) * sizeof(float) * buffer.mNumberChannels);
            }
        }
        if (flags) {
            *flags |= kAudioUnitRenderAction_OutputIsSilence;
        }
        return noErr;
    };
}

// Being noexcept, it ends the process if a notify or the internal block throws. The refusals come
// before beginCycle, so each beginCycle is matched by the endCycle at the bottom.
OSStatus AUAudioUnit::render(AudioUnitRenderActionFlags *actionFlags, const AudioTimeStamp *timestamp,
                             AUAudioFrameCount frameCount, std::int64_t outputBusNumber,
                             AudioBufferList *outputData,
                             const AURenderPullInputBlock &pullInputBlock) noexcept
{
    if (!allocated_->load(std::memory_order_acquire)) {
        return kAudioUnitErr_Uninitialized;
    }
    if (frameCount > maximumFramesToRender_) {
        return kAudioUnitErr_TooManyFramesToProcess;
    }
    if (timestamp == nullptr || outputData == nullptr) {
        return kAudio_ParamError;
    }
    const AURenderContext::UnitScope rendering(this);
    // The notify list is taken once and used for both passes, so a change published during the
    // cycle does not split them. The pointer must not be used after endCycle.
    renderNotifies_.beginCycle();
    const RenderNotifyList *notifies = renderNotifies_.current();
    const auto bus = std::uint32_t(outputBusNumber);
    if (notifies != nullptr) {
        for (const RenderNotify &notify : *notifies) {
            // Each notify gets its own copy of the flags, so what one writes there reaches neither
            // the next notify nor the internal block.
            AudioUnitRenderActionFlags flags = kAudioUnitRenderAction_PreRender;
            notify.proc(notify.refCon, &flags, timestamp, bus, frameCount, outputData);
        }
    }
    const auto cycleStart = AUEventSampleTime(timestamp->mSampleTime);
    // Taking the events removes them from the pending list, so they are not delivered again even
    // if the internal block fails.
    const AURenderEvent *events = scheduled_->eventsForCycle(cycleStart, frameCount);
    const OSStatus status =
        internalBlock_(actionFlags, timestamp, frameCount, outputBusNumber, outputData, events, pullInputBlock);
    // Post-render notifies run only after a successful render. They also see the flags the unit
    // set, such as output-is-silence, with the pre-render bit masked out.
    if (notifies != nullptr && status == noErr) {
        for (const RenderNotify &notify : *notifies) {
            AudioUnitRenderActionFlags flags =
                kAudioUnitRenderAction_PostRender | (actionFlags ? *actionFlags & ~kAudioUnitRenderAction_PreRender : 0);
            notify.proc(notify.refCon, &flags, timestamp, bus, frameCount, outputData);
        }
    }
    renderNotifies_.endCycle();
    return status;
}

// Copies the current list, extends the copy and publishes it, so the list being read by a render
// is never modified. The lock keeps two changes from starting at the same list and losing one of
// them. Adding the same pair twice makes it run twice per pass.
OSStatus AudioUnitAddRenderNotify(AUAudioUnit *inUnit, AURenderCallback inProc, void *inProcUserData)
{
    if (inUnit == nullptr || inProc == nullptr) {
        return kAudio_ParamError;
    }
    const std::lock_guard change(inUnit->renderNotifyChange_);
    auto list = std::make_unique<AUAudioUnit::RenderNotifyList>();
    inUnit->renderNotifies_.withCurrent([&](const AUAudioUnit::RenderNotifyList *current) {
        if (current != nullptr) {
            *list = *current;
        }
    });
    list->push_back({inProc, inProcUserData});
    inUnit->renderNotifies_.publish(std::move(list));
    return noErr;
}

OSStatus AudioUnitRemoveRenderNotify(AUAudioUnit *inUnit, AURenderCallback inProc, void *inProcUserData)
{
    if (inUnit == nullptr) {
        return kAudio_ParamError;
    }
    const std::lock_guard change(inUnit->renderNotifyChange_);
    auto list = std::make_unique<AUAudioUnit::RenderNotifyList>();
    bool found = false;
    inUnit->renderNotifies_.withCurrent([&](const AUAudioUnit::RenderNotifyList *current) {
        if (current == nullptr) {
            return;
        }
        *list = *current;
        // Both the callback and its user data must match, and one entry is removed per call, so a
        // pair added twice needs two removals.
        const auto at = std::find(list->begin(), list->end(), AUAudioUnit::RenderNotify{inProc, inProcUserData});
        if (at != list->end()) {
            list->erase(at);
            found = true;
        }
    });
    // Nothing matched, so the current list stays in place and the copy is discarded.
    if (!found) {
        return kAudio_ParamError;
    }
    inUnit->renderNotifies_.publish(std::move(list));
    return noErr;
}

// ---------------------------------------------------------------------------------------------
// Registry

namespace {

struct Registration {
    AudioComponentDescription description;
    AUAudioUnit::Factory factory;
    std::string name;
    uint32_t version;
};

struct Registry {
    // The system's own units are there before anyone looks; registering one of their
    // descriptions replaces it.
    Registry()
    {
        for (auto &unit : AudioComponentSystemEffects()) {
            entries.push_back(
                {unit.description, std::move(unit.factory), std::move(unit.name), unit.version});
        }
        auto sine = AudioComponentSineInstrument();
        entries.push_back({sine.description, std::move(sine.factory), std::move(sine.name), sine.version});
    }

    std::mutex mutex;
    std::vector<Registration> entries;

    // Returns a copy, so callers can run the factory after the lock is released. A factory may
    // therefore use the registry itself without deadlocking on this non-recursive mutex.
    std::optional<Registration> find(const AudioComponentDescription &description)
    {
        std::lock_guard lock(mutex);
        for (const auto &entry : entries) {
            if (entry.description.identifies(description)) {
                return entry;
            }
        }
        return std::nullopt;
    }
};

// Built on first use, which makes it available to registrations that run during static
// initialisation; the language guarantees a single construction across threads.
Registry &registry()
{
    static Registry shared;
    return shared;
}

} // namespace

void AUAudioUnit::registerSubclass(Factory factory, const AudioComponentDescription &description,
                                   std::string name, uint32_t version)
{
    auto &r = registry();
    {
        std::lock_guard lock(r.mutex);
        // Erasing and then appending means that a replaced description moves to the end of the
        // list.
        std::erase_if(r.entries, [&](const Registration &e) { return e.description.identifies(description); });
        r.entries.push_back({description, std::move(factory), std::move(name), version});
    }
    // Posted after the inner scope has released the lock, so an observer can call
    // registeredComponents from its handler.
    NotificationCenter::defaultCenter().post(kAudioComponentRegistrationsChangedNotification);
}

std::vector<AudioComponentInfo> AUAudioUnit::registeredComponents()
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<AudioComponentInfo> list;
    for (const auto &entry : r.entries) {
        list.push_back({entry.description, entry.name, entry.version});
    }
    return list;
}

void AUAudioUnit::simulateInstanceInvalidation(const std::shared_ptr<AUAudioUnit> &unit)
{
    // A null unit is posted with an empty description.
    NotificationCenter::defaultCenter().post(Notification::posting(
        kAudioComponentInstanceInvalidationNotification, unit, unit ? unit->description() : std::string()));
}

void AUAudioUnit::simulateInstanceInvalidation(std::shared_ptr<void> object, std::string description)
{
    NotificationCenter::defaultCenter().post(Notification::posting(kAudioComponentInstanceInvalidationNotification,
                                                                   std::move(object), std::move(description)));
}

namespace {
// Reads the code from its highest byte down and shows unprintable bytes as question marks:
// 0x61750A78 gives "au?x".
std::string fourCharText(FourCharCode code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}
} // namespace

std::string AUAudioUnit::description() const
{
    // The name is filled in by instantiate after the factory returns, so a unit described during
    // its own initialisation shows the fallback.
    return "<" + (name_.empty() ? std::string("AUAudioUnit") : name_) + ": " +
           fourCharText(description_.componentType) + "/" + fourCharText(description_.componentSubType) + "/" +
           fourCharText(description_.componentManufacturer) + ">";
}

std::optional<std::string> AUAudioUnit::registeredName(const AudioComponentDescription &description)
{
    auto entry = registry().find(description);
    return entry ? std::optional<std::string>(entry->name) : std::nullopt;
}

// Every outcome handled here, including an unknown description or a factory that returns null,
// goes to the completion. Exceptions that are neither NSError nor std::exception pass through to
// the caller.
void AUAudioUnit::instantiate(const AudioComponentDescription &description,
                              AudioComponentInstantiationOptions options, const Completion &completion)
{
    auto entry = registry().find(description);
    if (!entry) {
        completion(nullptr, osStatusError(kAudioComponentErr_InvalidComponent,
                                          "no audio unit is registered for this description"));
        return;
    }
    std::shared_ptr<AUAudioUnit> unit;
    try {
        unit = entry->factory(description, options);
    } catch (const NSError &error) {
        // An NSError is passed on unchanged and keeps its own domain and code; other standard
        // exceptions below become a failed-initialization error carrying their message.
        completion(nullptr, error);
        return;
    } catch (const std::exception &error) {
        completion(nullptr, osStatusError(kAudioUnitErr_FailedInitialization, error.what()));
        return;
    }
    if (!unit) {
        completion(nullptr,
                   osStatusError(kAudioUnitErr_FailedInitialization, "the audio unit could not be made"));
        return;
    }
    unit->name_ = entry->name;
    unit->version_ = entry->version;
    // Called outside the try block, so an exception from the completion itself reaches the caller
    // instead of being reported as a failed initialisation through a second call.
    completion(std::move(unit), std::nullopt);
}
