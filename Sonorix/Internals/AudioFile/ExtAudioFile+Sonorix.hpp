#pragma once

// Whole files read through the extended audio file service.

#include <filesystem>
#include <optional>
#include <source_location>
#include <vector>

/// Every frame of a mono or stereo file as one channel of 32-bit floats at `rate` (channels
/// averaged, rate converted); empty for a file without frames. None when the file cannot be
/// opened (quietly when the service yields no file), has more than two channels, refuses a
/// property, is too long for 32-bit byte counts or fails to read: each is logged in the
/// caller's name with the service's status. The file is closed in every case.
std::optional<std::vector<float>> readMonoFloats(const std::filesystem::path &url, double rate,
                                                 const std::source_location &place = std::source_location::current());
