#pragma once

// Writes system-sampler preset files as XML text: one sample file per sound, each on its own
// key range, in its own layer with its own envelope.

#include "Platform/Foundation/PropertyList.hpp"

#include <optional>
#include <string>
#include <vector>

/// A sound: "filename", "rootnote", "startnote", "endnote", optionally "triggerMode"; the
/// builder adds "sampleNum".
using SXSoundDescription = PropertyList::Dictionary;

enum class SampleTriggerMode { Hold, Trigger, Loop, Repeat };
/// "hold", "trigger", "loop", "repeat"; nothing for any other text.
std::optional<SampleTriggerMode> sampleTriggerMode(const std::string &text);
std::string text(SampleTriggerMode mode);

class SXAUPresetBuilder {
  public:
    static SXSoundDescription generateDictionary(int rootNote, const std::string &filename, int startNote,
                                                 int endNote);
    /// Writes the preset file (replacing what is there). Without an attack or release time
    /// nothing is written.
    static void createAUPreset(const std::vector<SXSoundDescription> &dict, const std::string &path,
                               const std::string &instrumentName, std::optional<double> attack,
                               std::optional<double> release);
    /// The whole document. With no layers text, one default layer is made of the other texts,
    /// each empty for its default.
    static std::string buildInstrument(const std::string &name, const std::string &connections,
                                       const std::string &envelopes, const std::string &filter,
                                       const std::string &lfos, const std::string &zones, const std::string &filerefs,
                                       const std::string &layers);
};
