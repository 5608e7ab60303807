#pragma once

// Fills a sampler from an SFZ map whose sample names contain blanks, preferring a WavPack copy
// (".wv") beside each ".wav" or ".aif" sample.

#include <string>

class SXSampler;

/// Replaces every sample of the sampler by the map's regions. An unreadable map, or an
/// uncompressed sample that cannot be opened, is logged and ends the reading (what loaded
/// stays); the key map is rebuilt in every case.
void loadSfzWithEmbeddedSpacesInSampleNames(SXSampler &sampler, const std::string &folderPath,
                                            const std::string &sfzFileName);
