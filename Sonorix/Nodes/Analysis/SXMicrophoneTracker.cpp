/*
 * Checks the two counts and builds the microphone engine that the tracker fronts.
 */
#include "Sonorix/Nodes/Analysis/SXMicrophoneTracker.hpp"

#include <limits>
#include <stdexcept>

namespace {
std::uint32_t checkedCount(std::int64_t value, const char *what)
{
    if (value < 0 || value > std::int64_t(std::numeric_limits<std::uint32_t>::max())) {
        throw std::out_of_range(std::string("SXMicrophoneTracker: ") + what + " outside 0 to 4294967295");
    }
    return std::uint32_t(value);
}
} // namespace

// The checks run while the arguments are evaluated, so a bad count throws before an engine or a
// microphone capture is made.
SXMicrophoneTracker::SXMicrophoneTracker(std::int64_t hopSize, std::int64_t peakCount)
    : engine_(SXMicrophoneTrackerEngine::make(checkedCount(hopSize, "hop size"),
                                              checkedCount(peakCount, "peak count")))
{
}
