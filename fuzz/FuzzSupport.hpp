#pragma once

// What the fuzz programs share: the readers under test take paths, so each input is written
// to a file in a scratch folder of this process, and logging is off so runs stay fast.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

/// A folder of this process, made on first use and removed at exit.
const std::filesystem::path &scratchFolder();
/// Writes the input to `name` in the scratch folder and returns its path.
std::filesystem::path writeInput(const std::string &name, const std::uint8_t *data, std::size_t size);
/// Turns the framework's logging off (once).
void quiet();

} // namespace fuzz

#include <memory>

class SXSampler;

namespace fuzz {

/// One sampler node for the whole run, and a short mono "tone.wav" in the scratch folder
/// for maps to name.
SXSampler &sampler();

} // namespace fuzz
