#pragma once

#include "TessalyPiano/DataModel/PresetBank.hpp"

#include <filesystem>

/// The factory presets, one bank whose sounds span the chain: clean, bright, soft, lo-fi,
/// tremolo, roomy, driven. Uids are derived from the names, so every build writes the same file.
PresetBank factoryBank();
/// Writes factoryBank() into the folder under the bank's file name.
void writeFactoryBank(const std::filesystem::path &bankFolder);
