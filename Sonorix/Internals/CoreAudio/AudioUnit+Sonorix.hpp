#pragma once

// Throwing property access on a unit handle, listeners given as closures, and statuses turned
// into errors. Every failure is an OSStatus-domain error whose code is the status.

#include "Platform/AudioToolbox/AudioUnitProperties.hpp"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

/// Throws an OSStatus-domain error, code = status, for any status but 0.
void check(OSStatus status);

/// A listener callback that calls a closure with the unit and the property. The closure stays
/// alive while the listener is registered, even when this object is gone.
struct AudioUnitPropertyListener {
    using Callback = std::function<void(AudioUnit audioUnit, AudioUnitPropertyID property)>;
    explicit AudioUnitPropertyListener(Callback callback);

    AudioUnitPropertyListenerProc proc;
    void *procInput;
    const std::shared_ptr<Callback> &closure() const noexcept { return storage_; }

  private:
    std::shared_ptr<Callback> storage_;
};

/// Size and writability of a global property.
std::pair<std::uint32_t, bool> getPropertyInfo(AudioUnit unit, AudioUnitPropertyID propertyID);

template <class T>
requires std::is_trivially_copyable_v<T> T getProperty(AudioUnit unit, AudioUnitPropertyID propertyID,
                                                         std::uint32_t dataSize)
{
    std::vector<unsigned char> storage(std::max<std::size_t>(dataSize, sizeof(T)));
    std::uint32_t size = dataSize;
    check(AudioUnitGetProperty(unit, propertyID, kAudioUnitScope_Global, 0, storage.data(), &size));
    T value;
    std::memcpy(&value, storage.data(), sizeof(T));
    return value;
}

template <class T>
requires std::is_trivially_copyable_v<T> T getValue(AudioUnit unit, AudioUnitPropertyID propertyID)
{
    const auto [size, writable] = getPropertyInfo(unit, propertyID);
    (void)writable;
    return getProperty<T>(unit, propertyID, size);
}

template <class T>
requires std::is_trivially_copyable_v<T>
void setProperty(AudioUnit unit, AudioUnitPropertyID propertyID, std::uint32_t dataSize, const T &data)
{
    // Never more bytes read than the value has.
    std::vector<unsigned char> storage(std::max<std::size_t>(dataSize, sizeof(T)));
    std::memcpy(storage.data(), &data, sizeof(T));
    check(AudioUnitSetProperty(unit, propertyID, kAudioUnitScope_Global, 0, storage.data(), dataSize));
}

template <class T>
requires std::is_trivially_copyable_v<T>
void setValue(AudioUnit unit, const T &value, AudioUnitPropertyID propertyID)
{
    const auto [size, writable] = getPropertyInfo(unit, propertyID);
    (void)writable;
    setProperty(unit, propertyID, size, value);
}

/// Registers the listener for the property; logs "Error Adding Property Listener" and throws
/// on failure.
void add(AudioUnit unit, const AudioUnitPropertyListener &listener, AudioUnitPropertyID propertyID);
/// Removes exactly that listener; logs "Error Removing Property Listener" and throws on failure.
void remove(AudioUnit unit, const AudioUnitPropertyListener &listener, AudioUnitPropertyID propertyID);
