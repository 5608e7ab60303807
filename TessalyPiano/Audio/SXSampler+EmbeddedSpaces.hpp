#pragma once

// Fills a sampler from an SFZ map whose sample names contain blanks, preferring a WavPack copy
// (".wv") beside each ".wav" or ".aif" sample.

#include <bitset>
#include <string>

class SXSampler;

/// Replaces every sample of the sampler by the map's regions. An unreadable map, or an
/// uncompressed sample that cannot be opened, is logged and ends the reading (what loaded
/// stays); the key map is rebuilt in every case. With `onlyKeys`, a region none of whose keys
/// is among them is not read: every one of those keys then finds the same regions, in the same
/// order, as after a whole load (the key map matches keys to ranges by number while the note
/// frequencies stay equal-tempered, as the piano leaves them).
void loadSfzWithEmbeddedSpacesInSampleNames(SXSampler &sampler, const std::string &folderPath,
                                            const std::string &sfzFileName,
                                            const std::bitset<128> *onlyKeys = nullptr);
