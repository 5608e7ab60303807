/*
 * Turns failed statuses into thrown errors and keeps listener closures alive while they are
 * registered. The system gets a plain function and a raw pointer to the closure; add() puts a
 * shared hold on that closure into a process-wide table under the same pointer, and remove() drops
 * one hold. Both touch the table only after the system call has succeeded, so a throw leaves it
 * unchanged.
 */
#include "Sonorix/Internals/CoreAudio/AudioUnit+Sonorix.hpp"

#include "Platform/AudioToolbox/AudioUnitError.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <map>
#include <mutex>

namespace {

// Closures of registered listeners, one hold per registration.
struct RegisteredClosures {
    std::mutex mutex;
    std::multimap<const void *, std::shared_ptr<AudioUnitPropertyListener::Callback>> held;
};

RegisteredClosures &registered()
{
    // Allocated with new and not destroyed, so the mutex and the closures still exist if a
    // listener is called or removed during static destruction.
    static RegisteredClosures *shared = new RegisteredClosures;
    return *shared;
}

void callClosure(void *procInput, AudioUnit unit, AudioUnitPropertyID property, AudioUnitScope, AudioUnitElement)
{
    (*static_cast<AudioUnitPropertyListener::Callback *>(procInput))(unit, property);
}

} // namespace

void check(OSStatus status)
{
    if (status != noErr) {
        throw osStatusError(status);
    }
}

AudioUnitPropertyListener::AudioUnitPropertyListener(Callback callback)
    : proc(&callClosure), storage_(std::make_shared<Callback>(std::move(callback)))
{
    // Points at the heap closure, not into this object, so a copy of the listener can remove what
    // the original added.
    procInput = storage_.get();
}

std::pair<std::uint32_t, bool> getPropertyInfo(AudioUnit unit, AudioUnitPropertyID propertyID)
{
    std::uint32_t size = 0;
    bool writable = false;
    check(AudioUnitGetPropertyInfo(unit, propertyID, kAudioUnitScope_Global, 0, &size, &writable));
    return {size, writable};
}

void add(AudioUnit unit, const AudioUnitPropertyListener &listener, AudioUnitPropertyID propertyID)
{
    const OSStatus status = AudioUnitAddPropertyListener(unit, propertyID, listener.proc, listener.procInput);
    if (status != noErr) {
        SXLog({"Error Adding Property Listener"});
        check(status);
    }
    auto &r = registered();
    std::lock_guard lock(r.mutex);
    r.held.emplace(listener.procInput, listener.closure());
}

void remove(AudioUnit unit, const AudioUnitPropertyListener &listener, AudioUnitPropertyID propertyID)
{
    const OSStatus status =
        AudioUnitRemovePropertyListenerWithUserData(unit, propertyID, listener.proc, listener.procInput);
    if (status != noErr) {
        SXLog({"Error Removing Property Listener"});
        check(status);
    }
    auto &r = registered();
    std::lock_guard lock(r.mutex);
    if (const auto found = r.held.find(listener.procInput); found != r.held.end()) {
        // Erases one entry, not every entry of the key: a closure added for two properties has two
        // holds and must outlive the first removal.
        r.held.erase(found);
    }
}
