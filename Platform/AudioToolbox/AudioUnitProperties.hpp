#pragma once

// Properties of a unit instance by number: size and writability, reads, writes, listeners.
// The global scope, element 0, holds properties here, but for the stream format of output
// element 0.

#include "Platform/AudioToolbox/AudioComponent.hpp"
#include "Platform/AudioToolbox/OSStatus.hpp"

#include <cstdint>
#include <memory>

class PropertyList;
/// One property-list reference: what the class-info property holds.
using CFPropertyListRef = std::shared_ptr<const PropertyList>;

using AudioUnitPropertyID = std::uint32_t;
using AudioUnitScope = std::uint32_t;
using AudioUnitElement = std::uint32_t;

inline constexpr AudioUnitScope kAudioUnitScope_Global = 0;
inline constexpr AudioUnitScope kAudioUnitScope_Input = 1;
inline constexpr AudioUnitScope kAudioUnitScope_Output = 2;

inline constexpr AudioUnitPropertyID kAudioUnitProperty_ClassInfo = 0;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_StreamFormat = 8;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_Latency = 12;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_TailTime = 20;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_BypassEffect = 21;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_MaximumFramesPerSlice = 1011;

using AudioUnitPropertyListenerProc = void (*)(void *inRefCon, AudioUnit inUnit, AudioUnitPropertyID inID,
                                               AudioUnitScope inScope, AudioUnitElement inElement);

/// Class info (a CFPropertyListRef, writable, for units that have one; a null reference -50),
/// maximum frames per slice (UInt32, writable; -10849 while render resources are allocated),
/// bypass (UInt32, writable), latency and tail time (Float64, read only: -10865), the stream
/// format of output element 0 (AudioStreamBasicDescription, read only; anywhere else, or
/// without an output bus, -10879). Unknown properties -10879; a null unit or a size too small -50.
OSStatus AudioUnitGetPropertyInfo(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                  AudioUnitElement inElement, std::uint32_t *outDataSize, bool *outWritable);
/// `ioDataSize` holds the room at `outData` and becomes the size written.
OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, void *outData, std::uint32_t *ioDataSize);
/// A successful write calls that property's listeners on the calling thread.
OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, const void *inData, std::uint32_t inDataSize);
OSStatus AudioUnitAddPropertyListener(AudioUnit inUnit, AudioUnitPropertyID inID,
                                      AudioUnitPropertyListenerProc inProc, void *inProcUserData);
/// Removes one registration of exactly that callback and user data; -50 when there is none.
OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit inUnit, AudioUnitPropertyID inID,
                                                     AudioUnitPropertyListenerProc inProc, void *inProcUserData);
