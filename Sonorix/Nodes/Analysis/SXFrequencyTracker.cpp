/*
 * Builds the tracker node from 64-bit counts and undoes, in its two readings, the effect of
 * feeding all channels into one tracker.
 */
#include "Sonorix/Nodes/Analysis/SXFrequencyTracker.hpp"

#include <stdexcept>
#include <string>

namespace {

uint32_t unsigned32(int64_t value, const char *name)
{
    if (value < 0 || value > int64_t(UINT32_MAX)) {
        throw std::out_of_range(std::string(name) + " " + std::to_string(value) + " is outside 0 … 2^32 - 1");
    }
    return uint32_t(value);
}

} // namespace

std::shared_ptr<SXFrequencyTracker> SXFrequencyTracker::make(const std::shared_ptr<SXNode> &input,
                                                             int64_t hopSize, int64_t peakCount)
{
    // Both counts are checked before the node exists, so a bad one throws with nothing created or
    // connected.
    const uint32_t hop = unsigned32(hopSize, "hopSize");
    const uint32_t peaks = unsigned32(peakCount, "peakCount");
    auto node = std::make_shared<SXFrequencyTracker>(Key{});
    instantiate(node, input);
    if (node->internalAU) {
        node->internalAU->setPeakCount(peaks);
        node->internalAU->setHopSize(hop);
    }
    return node;
}

double SXFrequencyTracker::amplitude() const
{
    return internalAU ? double(internalAU->amplitude()) / SXSettings::audioFormat().channelCount() : 0.0;
}

double SXFrequencyTracker::frequency() const
{
    // With two channels a 440 Hz tone reads as 220 in the unit, and 220 × 2 gives 440 again.
    return internalAU ? double(internalAU->frequency()) * SXSettings::audioFormat().channelCount() : 0.0;
}
