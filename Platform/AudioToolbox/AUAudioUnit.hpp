#pragma once

// The audio-unit base class: buses, render resources, the unit's own render block and the
// host-side render block, scheduled events, the parameter tree; and the component registry
// through which units are registered and instantiated by description.

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AudioToolbox/AUParameters.hpp"
#include "Platform/AudioToolbox/AURenderBlock.hpp"
#include "Platform/AudioToolbox/AURenderEvent.hpp"
#include "Platform/AudioToolbox/AudioComponent.hpp"
#include "Platform/AudioToolbox/AudioUnitError.hpp"
#include "Platform/AudioToolbox/RenderHandover.hpp"
#include "Platform/Foundation/PropertyList.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class AUAudioUnit;
OSStatus AudioUnitAddRenderNotify(AUAudioUnit *inUnit, AURenderCallback inProc, void *inProcUserData);
OSStatus AudioUnitRemoveRenderNotify(AUAudioUnit *inUnit, AURenderCallback inProc, void *inProcUserData);

/// Posted on the default notification center after each registration of a unit class.
inline const std::string kAudioComponentRegistrationsChangedNotification =
    "AudioComponentRegistrationsChangedNotification";
/// Posted when a unit instance stopped working; its object is the unit (posted as an AUAudioUnit)
/// or whatever else the system reports.
inline const std::string kAudioComponentInstanceInvalidationNotification =
    "AudioComponentInstanceInvalidationNotification";

/// One entry of the component registry.
struct AudioComponentInfo {
    AudioComponentDescription description;
    std::string name;
    uint32_t version = 0;
};

/// The unit's own render call: the host's render call plus the cycle's events.
using AUInternalRenderBlock = std::function<OSStatus(
    AudioUnitRenderActionFlags *actionFlags, const AudioTimeStamp *timestamp, AUAudioFrameCount frameCount,
    std::int64_t outputBusNumber, AudioBufferList *outputData, const AURenderEvent *realtimeEventListHead,
    const AURenderPullInputBlock &pullInputBlock)>;

/// Queues a parameter change for the render thread; callable from any thread.
using AUScheduleParameterBlock =
    std::function<void(AUEventSampleTime eventSampleTime, AUAudioFrameCount rampDurationSampleFrames,
                       AUParameterAddress parameterAddress, AUValue value)>;
/// Queues a MIDI message of up to three bytes for the render thread; callable from any thread.
using AUScheduleMIDIEventBlock = std::function<void(AUEventSampleTime eventSampleTime, uint8_t cable,
                                                    std::int64_t length, const uint8_t *midiBytes)>;

/// A preset as hosts see it: a number and a name.
struct AUAudioUnitPreset {
    std::int64_t number = 0;
    std::string name;
    friend bool operator==(const AUAudioUnitPreset &, const AUAudioUnitPreset &) = default;
};

enum class AUAudioUnitBusType : int64_t { input = 1, output = 2 };

class AUAudioUnitBus {
    struct Key {};

  public:
    /// Throws an OSStatus error (-10868) for a format that is not the standard float format.
    static std::shared_ptr<AUAudioUnitBus> make(const AVAudioFormat &format);
    AUAudioUnitBus(Key, const AVAudioFormat &format);

    const AVAudioFormat &format() const noexcept { return format_; }
    /// Refused with an OSStatus error: -10868 for a non-standard format or more channels than
    /// maximumChannelCount, -10849 while the owning unit's render resources are allocated.
    void setFormat(const AVAudioFormat &format);
    uint32_t maximumChannelCount() const noexcept { return maximumChannelCount_; }
    void setMaximumChannelCount(uint32_t count) noexcept { maximumChannelCount_ = count; }
    bool isEnabled() const noexcept { return enabled_; }
    void setEnabled(bool enabled) noexcept { enabled_ = enabled; }
    const std::string &name() const noexcept { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    /// Position in its bus array and the array's type.
    std::size_t index() const noexcept { return index_; }
    AUAudioUnitBusType busType() const noexcept { return busType_; }

  private:
    friend class AUAudioUnitBusArray;
    AVAudioFormat format_;
    uint32_t maximumChannelCount_ = UINT32_MAX;
    bool enabled_ = true;
    std::string name_;
    std::size_t index_ = 0;
    AUAudioUnitBusType busType_ = AUAudioUnitBusType::output;
    std::shared_ptr<const std::atomic<bool>> ownerAllocated_;
};

class AUAudioUnitBusArray {
  public:
    AUAudioUnitBusArray(AUAudioUnit &owner, AUAudioUnitBusType busType,
                        std::vector<std::shared_ptr<AUAudioUnitBus>> busses = {});

    std::size_t count() const noexcept { return busses_.size(); }
    /// Throws std::out_of_range for an index past the end.
    const std::shared_ptr<AUAudioUnitBus> &operator[](std::size_t index) const { return busses_.at(index); }
    AUAudioUnitBusType busType() const noexcept { return busType_; }
    void replaceBusses(std::vector<std::shared_ptr<AUAudioUnitBus>> busses);

  private:
    AUAudioUnitBusType busType_;
    std::shared_ptr<const std::atomic<bool>> ownerAllocated_;
    std::vector<std::shared_ptr<AUAudioUnitBus>> busses_;
};

class AUAudioUnit : public std::enable_shared_from_this<AUAudioUnit> {
  public:
    /// Makes and initialises a unit; throws what its initialisation throws.
    template <class Unit, class... Arguments>
    static std::shared_ptr<Unit> make(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options = {},
                                      Arguments &&...arguments)
    {
        auto unit = std::make_shared<Unit>(std::forward<Arguments>(arguments)...);
        static_cast<AUAudioUnit &>(*unit).initWithComponentDescription(description, options);
        return unit;
    }

    AUAudioUnit();
    virtual ~AUAudioUnit();
    AUAudioUnit(const AUAudioUnit &) = delete;
    AUAudioUnit &operator=(const AUAudioUnit &) = delete;

    const AudioComponentDescription &componentDescription() const noexcept { return description_; }
    /// The name the unit's class was registered under ("" for a unit made directly).
    const std::string &audioUnitName() const noexcept { return name_; }
    uint32_t componentVersion() const noexcept { return version_; }

    /// The base has no buses: empty arrays.
    virtual std::shared_ptr<AUAudioUnitBusArray> inputBusses();
    virtual std::shared_ptr<AUAudioUnitBusArray> outputBusses();

    /// Prepares for rendering; throws an OSStatus error when the unit cannot render as set up.
    /// The base refuses a second allocation (-10849) and fetches internalRenderBlock.
    virtual void allocateRenderResources();
    virtual void deallocateRenderResources();
    bool renderResourcesAllocated() const noexcept { return allocated_->load(); }

    AUAudioFrameCount maximumFramesToRender() const noexcept { return maximumFramesToRender_; }
    /// Refused (-10849) while render resources are allocated.
    void setMaximumFramesToRender(AUAudioFrameCount frames);
    /// Set by the host before it allocates: true when renders come faster than real time
    /// (an offline render), where a unit may wait for what it needs rather than give silence.
    bool renderingOffline() const noexcept { return renderingOffline_.load(std::memory_order_relaxed); }
    virtual void setRenderingOffline(bool offline) noexcept
    {
        renderingOffline_.store(offline, std::memory_order_relaxed);
    }

    /// The unit's own render call. The base renders silence.
    virtual AUInternalRenderBlock internalRenderBlock();
    /// What hosts call: refuses an unallocated unit (-10867) and more frames than
    /// maximumFramesToRender (-10874), then gives the internal block the cycle's scheduled
    /// events. It refers to the unit without owning it.
    const AURenderBlock &renderBlock() const noexcept { return renderBlock_; }
    const AUScheduleParameterBlock &scheduleParameterBlock() const noexcept { return scheduleParameter_; }
    const AUScheduleMIDIEventBlock &scheduleMIDIEventBlock() const noexcept { return scheduleMIDI_; }
    /// Queues MIDI sent from a render of engine cycle `cycle`: it applies at `offset` into the
    /// unit's next cycle after that one, whether the unit has rendered this cycle yet or not.
    void scheduleMIDIEventAfterCycle(std::uint64_t cycle, AUEventSampleTime offset, std::int64_t length,
                                     const uint8_t *bytes) noexcept;

    virtual bool canProcessInPlace() const { return false; }
    virtual bool shouldBypassEffect() const { return bypass_; }
    virtual void setShouldBypassEffect(bool bypass) { bypass_ = bypass; }
    virtual std::shared_ptr<AUParameterTree> parameterTree() const { return parameterTree_; }
    virtual void setParameterTree(std::shared_ptr<AUParameterTree> tree) { parameterTree_ = std::move(tree); }
    virtual void reset() {}
    /// Seconds the unit keeps sounding after its input stops.
    virtual double tailTime() const { return 0; }
    /// Seconds of delay the unit adds.
    virtual double latency() const { return 0; }
    /// "<name: type/subtype/manufacturer>", as debug output shows a unit.
    std::string description() const;
    /// False when the unit may sit out cycles nobody hears (see AURenderUnit); it then copes
    /// with the gap in resumeAfterSkippedCycles, on the render thread.
    virtual bool rendersEveryCycle() const { return true; }
    virtual void resumeAfterSkippedCycles() noexcept {}
    /// True for a unit that takes its input at its own pace (see AURenderUnit).
    virtual bool pullsInputAtOwnPace() const { return false; }

    // Presets and state. The base has no presets; its state is the component's identity.
    virtual std::vector<AUAudioUnitPreset> factoryPresets() const { return {}; }
    virtual std::optional<AUAudioUnitPreset> currentPreset() const { return currentPreset_; }
    virtual void setCurrentPreset(const std::optional<AUAudioUnitPreset> &preset) { currentPreset_ = preset; }
    virtual bool supportsUserPresets() const { return false; }
    /// "type", "subtype", "manufacturer" and "version" as integers.
    virtual std::optional<PropertyList::Dictionary> fullState() const;
    /// The base keeps nothing of a state it is given.
    virtual void setFullState(const std::optional<PropertyList::Dictionary> &) {}
    /// The class-info property (a preset): units without one refuse it (-10879).
    virtual OSStatus setClassInfo(const PropertyList &) { return kAudioUnitErr_InvalidProperty; }
    virtual std::optional<PropertyList> classInfo() const { return std::nullopt; }

    // Component registry.
    using Factory = std::function<std::shared_ptr<AUAudioUnit>(const AudioComponentDescription &,
                                                               AudioComponentInstantiationOptions)>;
    /// Registers a unit class under a description; registering the description again replaces it.
    static void registerSubclass(Factory factory, const AudioComponentDescription &description,
                                 std::string name, uint32_t version);
    template <class Unit>
    static void registerSubclass(const AudioComponentDescription &description, std::string name,
                                 uint32_t version)
    {
        registerSubclass([](const AudioComponentDescription &d, AudioComponentInstantiationOptions o)
                             -> std::shared_ptr<AUAudioUnit> { return make<Unit>(d, o); },
                         description, std::move(name), version);
    }
    using Completion = std::function<void(std::shared_ptr<AUAudioUnit> unit, std::optional<NSError> error)>;
    /// Instantiates the unit registered under the description. Units registered in this process
    /// are made at once: the completion has run when the call returns. An unknown description
    /// completes with error -3000 (invalid component); a failed initialisation with its error.
    static void instantiate(const AudioComponentDescription &description,
                            AudioComponentInstantiationOptions options, const Completion &completion);
    /// The registered name of a description, if any.
    static std::optional<std::string> registeredName(const AudioComponentDescription &description);
    /// Every registration, in registration order.
    static std::vector<AudioComponentInfo> registeredComponents();
    /// What the system does when a hosted instance dies: posts the invalidation notification
    /// with the unit (or another object and its description) on the calling thread.
    static void simulateInstanceInvalidation(const std::shared_ptr<AUAudioUnit> &unit);
    static void simulateInstanceInvalidation(std::shared_ptr<void> object, std::string description);

  protected:
    /// Second phase of construction, where subclasses may call their own virtual operations;
    /// each override calls its base first. Throws when the unit cannot be made.
    virtual void initWithComponentDescription(const AudioComponentDescription &description,
                                              AudioComponentInstantiationOptions options);
    /// For a subclass whose allocation fails after the base's has succeeded.
    void setRenderResourcesAllocated(bool allocated) noexcept { allocated_->store(allocated); }

  private:
    friend class AUAudioUnitBusArray;
    friend OSStatus AudioUnitAddRenderNotify(AUAudioUnit *, AURenderCallback, void *);
    friend OSStatus AudioUnitRemoveRenderNotify(AUAudioUnit *, AURenderCallback, void *);
    struct ScheduledEvents;
    struct RenderNotify {
        AURenderCallback proc;
        void *refCon;
        friend bool operator==(const RenderNotify &, const RenderNotify &) = default;
    };
    using RenderNotifyList = std::vector<RenderNotify>;
    OSStatus render(AudioUnitRenderActionFlags *actionFlags, const AudioTimeStamp *timestamp,
                    AUAudioFrameCount frameCount, std::int64_t outputBusNumber, AudioBufferList *outputData,
                    const AURenderPullInputBlock &pullInputBlock) noexcept;

    AudioComponentDescription description_;
    std::string name_;
    uint32_t version_ = 0;
    std::shared_ptr<std::atomic<bool>> allocated_;
    AUAudioFrameCount maximumFramesToRender_ = 4096;
    std::atomic<bool> renderingOffline_{false};
    bool bypass_ = false;
    std::shared_ptr<AUParameterTree> parameterTree_;
    std::optional<AUAudioUnitPreset> currentPreset_;
    std::shared_ptr<AUAudioUnitBusArray> emptyInputs_;
    std::shared_ptr<AUAudioUnitBusArray> emptyOutputs_;
    AUInternalRenderBlock internalBlock_;
    // Shared with the schedule blocks, which may outlive the unit.
    std::shared_ptr<ScheduledEvents> scheduled_;
    AURenderBlock renderBlock_;
    AUScheduleParameterBlock scheduleParameter_;
    AUScheduleMIDIEventBlock scheduleMIDI_;
    // Replaced whole off the render thread; the render thread only reads the current list.
    RenderHandover<RenderNotifyList> renderNotifies_;
    std::mutex renderNotifyChange_;
};
