/*
 * Answers property calls on a unit by number, turning each into a call on the unit object. Info,
 * reads and writes first check that the property exists at the given scope and element, then take
 * its size and writability from one table; only after that is the caller's memory touched. A write
 * that the unit accepts is followed by calls to the listeners registered for that unit and
 * property. The listeners are kept in one list for the whole process, guarded by its own mutex.
 */
#include "Platform/AudioToolbox/AudioUnitProperties.hpp"

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Platform/AudioToolbox/AudioStreamBasicDescription.hpp"
#include "Platform/Foundation/PropertyList.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The size serves three ends: it is what the info call reports, the least room a read needs, and
// the least data a write must bring.
struct PropertyInfo {
    std::uint32_t size;
    bool writable;
};

// A property needs an entry here and a branch in the read; a writable one also needs its own
// branch in the write, where the final else takes whatever is left as the bypass flag.
std::optional<PropertyInfo> propertyInfo(AudioUnitPropertyID id)
{
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        return PropertyInfo{sizeof(CFPropertyListRef), true};
    case kAudioUnitProperty_MaximumFramesPerSlice:
    case kAudioUnitProperty_BypassEffect:
        return PropertyInfo{sizeof(std::uint32_t), true};
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
        return PropertyInfo{sizeof(double), false};
    case kAudioUnitProperty_StreamFormat:
        return PropertyInfo{sizeof(AudioStreamBasicDescription), false};
    default:
        return std::nullopt;
    }
}

// The stream format of output element 0, when the unit has one.
std::optional<AudioStreamBasicDescription> outputStreamFormat(AudioUnit unit, AudioUnitScope scope,
                                                              AudioUnitElement element)
{
    if (scope != kAudioUnitScope_Output || element != 0) {
        return std::nullopt;
    }
    const auto busses = unit->outputBusses();
    // The count is tested before element 0 is indexed, so a unit with an empty bus array has no
    // format rather than an out-of-range access.
    if (!busses || busses->count() == 0) {
        return std::nullopt;
    }
    return (*busses)[0]->format().streamDescription();
}

OSStatus checkPlace(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
{
    if (unit == nullptr) {
        return kAudio_ParamError;
    }
    // The stream format is settled before the scope tests because it lives at output scope, which
    // those tests refuse. A wrong place for it is therefore an invalid property (-10879), while
    // latency asked at output scope is an invalid scope (-10866).
    if (id == kAudioUnitProperty_StreamFormat) {
        return outputStreamFormat(unit, scope, element) ? noErr : kAudioUnitErr_InvalidProperty;
    }
    if (!propertyInfo(id)) {
        return kAudioUnitErr_InvalidProperty;
    }
    if (scope != kAudioUnitScope_Global) {
        return kAudioUnitErr_InvalidScope;
    }
    if (element != 0) {
        return kAudioUnitErr_InvalidElement;
    }
    return noErr;
}

// The raw address is used for comparing only; whether the unit still exists is asked of the weak
// reference.
struct Listener {
    std::weak_ptr<AUAudioUnit> unit;
    const AUAudioUnit *key;
    AudioUnitPropertyID id;
    AudioUnitPropertyListenerProc proc;
    void *userData;
};

// Keyed by the unit's address; the weak reference keeps a later unit at the same address
// from hearing an earlier one's listeners.
struct Listeners {
    std::mutex mutex;
    std::vector<Listener> entries;

    bool live(const Listener &l, const AUAudioUnit *unit) const
    {
        return l.key == unit && !l.unit.expired();
    }
};

Listeners &listeners()
{
    // Allocated once and never deleted, so the list can still be used while other static objects
    // are being destroyed at exit.
    static Listeners *shared = new Listeners;
    return *shared;
}

} // namespace

OSStatus AudioUnitGetPropertyInfo(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                  AudioUnitElement inElement, std::uint32_t *outDataSize, bool *outWritable)
{
    if (const OSStatus status = checkPlace(inUnit, inID, inScope, inElement); status != noErr) {
        return status;
    }
    // checkPlace returns noErr only for identifiers in the table, so the optional holds a value
    // here and in the two calls below.
    const PropertyInfo info = *propertyInfo(inID);
    if (outDataSize) {
        *outDataSize = info.size;
    }
    if (outWritable) {
        *outWritable = info.writable;
    }
    return noErr;
}

OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, void *outData, std::uint32_t *ioDataSize)
{
    if (const OSStatus status = checkPlace(inUnit, inID, inScope, inElement); status != noErr) {
        return status;
    }
    const PropertyInfo info = *propertyInfo(inID);
    if (outData == nullptr || ioDataSize == nullptr || *ioDataSize < info.size) {
        return kAudio_ParamError;
    }
    switch (inID) {
    case kAudioUnitProperty_ClassInfo: {
        // A unit without class info passes checkPlace and is refused only here. On success the
        // result is assigned through outData, which must therefore point to a constructed
        // reference, not to raw bytes as for the other properties.
        auto preset = inUnit->classInfo();
        if (!preset) {
            return kAudioUnitErr_InvalidProperty;
        }
        *static_cast<CFPropertyListRef *>(outData) = std::make_shared<const PropertyList>(std::move(*preset));
        break;
    }
    case kAudioUnitProperty_StreamFormat: {
        const AudioStreamBasicDescription value = *outputStreamFormat(inUnit, inScope, inElement);
        std::memcpy(outData, &value, sizeof value);
        break;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: {
        const std::uint32_t value = inUnit->maximumFramesToRender();
        std::memcpy(outData, &value, sizeof value);
        break;
    }
    case kAudioUnitProperty_BypassEffect: {
        const std::uint32_t value = inUnit->shouldBypassEffect() ? 1 : 0;
        std::memcpy(outData, &value, sizeof value);
        break;
    }
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime: {
        const double value = inID == kAudioUnitProperty_Latency ? inUnit->latency() : inUnit->tailTime();
        std::memcpy(outData, &value, sizeof value);
        break;
    }
    default:
        return kAudioUnitErr_InvalidProperty;
    }
    *ioDataSize = info.size;
    return noErr;
}

OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, const void *inData, std::uint32_t inDataSize)
{
    if (const OSStatus status = checkPlace(inUnit, inID, inScope, inElement); status != noErr) {
        return status;
    }
    const PropertyInfo info = *propertyInfo(inID);
    if (!info.writable) {
        return kAudioUnitErr_PropertyNotWritable;
    }
    // More data than needed is accepted and only the leading bytes are read; for UInt32 properties
    // that is the first four.
    if (inData == nullptr || inDataSize < info.size) {
        return kAudio_ParamError;
    }
    if (inID == kAudioUnitProperty_ClassInfo) {
        const auto &preset = *static_cast<const CFPropertyListRef *>(inData);
        if (!preset) {
            return kAudio_ParamError;
        }
        if (const OSStatus status = inUnit->setClassInfo(*preset); status != noErr) {
            return status;
        }
    } else {
        std::uint32_t value = 0;
        std::memcpy(&value, inData, sizeof value);
        if (inID == kAudioUnitProperty_MaximumFramesPerSlice) {
            // The frame limit may not change while render resources are allocated, so the write is
            // refused before the unit is touched.
            if (inUnit->renderResourcesAllocated()) {
                return kAudioUnitErr_Initialized;
            }
            inUnit->setMaximumFramesToRender(value);
        } else {
            inUnit->setShouldBypassEffect(value != 0);
        }
    }
    // Matching entries are copied under the lock and called after it is released. The mutex is not
    // recursive, so a callback that adds or removes a listener would deadlock if it were still
    // held. As the copy is fixed beforehand, a listener added by a callback is first heard at the
    // next write.
    std::vector<Listener> called;
    {
        auto &l = listeners();
        std::lock_guard lock(l.mutex);
        for (const auto &entry : l.entries) {
            if (l.live(entry, inUnit) && entry.id == inID) {
                called.push_back(entry);
            }
        }
    }
    for (const auto &entry : called) {
        entry.proc(entry.userData, inUnit, inID, inScope, inElement);
    }
    return noErr;
}

OSStatus AudioUnitAddPropertyListener(AudioUnit inUnit, AudioUnitPropertyID inID,
                                      AudioUnitPropertyListenerProc inProc, void *inProcUserData)
{
    if (inUnit == nullptr || inProc == nullptr) {
        return kAudio_ParamError;
    }
    auto &l = listeners();
    std::lock_guard lock(l.mutex);
    // Entries of destroyed units are dropped here, at each registration, so the list does not grow
    // without end as units come and go.
    std::erase_if(l.entries, [](const Listener &entry) { return entry.unit.expired(); });
    // Duplicates are not merged: the same callback and user data added twice is called twice per
    // write and takes two removals.
    l.entries.push_back({inUnit->weak_from_this(), inUnit, inID, inProc, inProcUserData});
    return noErr;
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit inUnit, AudioUnitPropertyID inID,
                                                     AudioUnitPropertyListenerProc inProc, void *inProcUserData)
{
    if (inUnit == nullptr) {
        return kAudio_ParamError;
    }
    auto &l = listeners();
    std::lock_guard lock(l.mutex);
    const auto found = std::find_if(l.entries.begin(), l.entries.end(), [&](const Listener &entry) {
        return l.live(entry, inUnit) && entry.id == inID && entry.proc == inProc && entry.userData == inProcUserData;
    });
    if (found == l.entries.end()) {
        return kAudio_ParamError;
    }
    l.entries.erase(found);
    return noErr;
}
