/*
 * Gives names to the numeric results of audio calls, grouped by service: units, graphs, manual
 * rendering, sequencing and MIDI. There is no logic here; each constant is a plain OSStatus, so a
 * result can be tested against noErr first and against a named code where the cause matters. The
 * groups share one number space and interleave, so the value alone does not tell which group a
 * code belongs to. Being inline constexpr, the constants can be included from many source files
 * without clashing definitions.
 */
#pragma once

#include <cstdint>

// Status codes of the audio services: 0 is success, everything else is a failure.
using OSStatus = std::int32_t;

inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus kAudio_ParamError = -50;

inline constexpr OSStatus kAudioUnitErr_InvalidProperty = -10879;
inline constexpr OSStatus kAudioUnitErr_InvalidParameter = -10878;
inline constexpr OSStatus kAudioUnitErr_InvalidElement = -10877;
inline constexpr OSStatus kAudioUnitErr_NoConnection = -10876;
inline constexpr OSStatus kAudioUnitErr_FailedInitialization = -10875;
inline constexpr OSStatus kAudioUnitErr_TooManyFramesToProcess = -10874;
inline constexpr OSStatus kAudioUnitErr_InvalidFile = -10871;
inline constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
inline constexpr OSStatus kAudioUnitErr_Uninitialized = -10867;
inline constexpr OSStatus kAudioUnitErr_InvalidScope = -10866;
inline constexpr OSStatus kAudioUnitErr_PropertyNotWritable = -10865;
// Has the same value as kAUGraphErr_CannotDoInCurrentContext, so one switch cannot hold a case for
// both, and the bare number does not say which was meant.
inline constexpr OSStatus kAudioUnitErr_CannotDoInCurrentContext = -10863;
// The unit codes resume here, after the graph and sequencing codes have taken -10864 to -10852.
inline constexpr OSStatus kAudioUnitErr_InvalidPropertyValue = -10851;
inline constexpr OSStatus kAudioUnitErr_PropertyNotInUse = -10850;
inline constexpr OSStatus kAudioUnitErr_Initialized = -10849;
inline constexpr OSStatus kAudioUnitErr_InvalidOfflineRender = -10848;
inline constexpr OSStatus kAudioUnitErr_Unauthorized = -10847;

inline constexpr OSStatus kAUGraphErr_InvalidAudioUnit = -10864;
inline constexpr OSStatus kAUGraphErr_CannotDoInCurrentContext = -10863;
inline constexpr OSStatus kAUGraphErr_OutputNodeErr = -10862;
inline constexpr OSStatus kAUGraphErr_InvalidConnection = -10861;
inline constexpr OSStatus kAUGraphErr_NodeNotFound = -10860;

// Failures of an engine in manual rendering mode.
inline constexpr OSStatus kAudioEngineManualRenderingErrorInvalidMode = -80800;
inline constexpr OSStatus kAudioEngineManualRenderingErrorInitialized = -80801;
inline constexpr OSStatus kAudioEngineManualRenderingErrorNotRunning = -80802;

// Music sequencing.
inline constexpr OSStatus kAudioToolboxErr_TrackIndexError = -10859;
inline constexpr OSStatus kAudioToolboxErr_TrackNotFound = -10858;
inline constexpr OSStatus kAudioToolboxErr_EndOfTrack = -10857;
inline constexpr OSStatus kAudioToolboxErr_StartOfTrack = -10856;
inline constexpr OSStatus kAudioToolboxErr_IllegalTrackDestination = -10855;
inline constexpr OSStatus kAudioToolboxErr_NoSequence = -10854;
inline constexpr OSStatus kAudioToolboxErr_InvalidEventType = -10853;
inline constexpr OSStatus kAudioToolboxErr_InvalidPlayerState = -10852;
// Stands apart from the sequencing run of -10859 to -10852: the values in between are unit codes,
// so a range test cannot pick out this group.
inline constexpr OSStatus kAudioToolboxErr_InvalidSequenceType = -10846;

// MIDI services.
inline constexpr OSStatus kMIDIInvalidClient = -10830;
inline constexpr OSStatus kMIDIInvalidPort = -10831;
inline constexpr OSStatus kMIDIWrongEndpointType = -10832;
inline constexpr OSStatus kMIDINoConnection = -10833;
inline constexpr OSStatus kMIDIUnknownEndpoint = -10834;
inline constexpr OSStatus kMIDIUnknownProperty = -10835;
inline constexpr OSStatus kMIDIWrongPropertyType = -10836;
inline constexpr OSStatus kMIDINoCurrentSetup = -10837;
inline constexpr OSStatus kMIDIMessageSendErr = -10838;
inline constexpr OSStatus kMIDIServerStartErr = -10839;
inline constexpr OSStatus kMIDISetupFormatErr = -10840;
inline constexpr OSStatus kMIDIWrongThread = -10841;
inline constexpr OSStatus kMIDIObjectNotFound = -10842;
inline constexpr OSStatus kMIDIIDNotUnique = -10843;
// Ends a run without gaps from -10830; -10846 is already a sequencing code.
inline constexpr OSStatus kMIDINotPermitted = -10844;
