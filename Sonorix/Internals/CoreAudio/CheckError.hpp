#pragma once

#include "Platform/AudioToolbox/OSStatus.hpp"

/// Logs the name of the audio-services constant a failed status has (or the bare number),
/// as an error, to the general or the MIDI log. Success is silent. Only logs.
void CheckError(OSStatus error);
