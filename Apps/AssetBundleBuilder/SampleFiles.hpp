#pragma once

#include "Apps/AssetBundleBuilder/Synthesis.hpp"

#include <filesystem>
#include <string>

namespace AssetFiles {

/// Writes the sound as a 16-bit WAV file and the same samples as a lossless WavPack copy beside
/// it (same name, ".wv"). Throws std::runtime_error when either cannot be written.
void writeSample(const AssetSynthesis::Sound &sound, const std::filesystem::path &wavPath);
/// A text file, replaced whole. Throws std::runtime_error when it cannot be written.
void writeText(const std::filesystem::path &path, const std::string &text);
/// Only the WAV file.
void writeWav(const AssetSynthesis::Sound &sound, const std::filesystem::path &wavPath);

} // namespace AssetFiles
