#pragma once

#include "Apps/AssetBundleBuilder/Synthesis.hpp"

#include <filesystem>
#include <string>

namespace AssetFiles {

/// A text file, replaced whole. Throws std::runtime_error when it cannot be written.
void writeText(const std::filesystem::path &path, const std::string &text);
/// Writes the sound as a 16-bit WAV file, without a compressed copy: the piano reads it as it
/// stands, with nothing to decode. Throws std::runtime_error when it cannot be written.
void writeWav(const AssetSynthesis::Sound &sound, const std::filesystem::path &wavPath);

} // namespace AssetFiles
