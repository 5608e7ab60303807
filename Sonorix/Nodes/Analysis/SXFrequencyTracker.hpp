#pragma once

// Pitch and amplitude of its input, which it passes through unchanged; an application reads
// the latest estimates at any time. All channels feed one tracker, so the node scales the
// unit's readings by the settings' channel count.

#include "Sonorix/Nodes/Analysis/SXFrequencyTrackerAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXEffectNode.hpp"

#include <cstdint>
#include <memory>

class SXFrequencyTracker : public SXEffectNode<SXFrequencyTracker, SXFrequencyTrackerAudioUnit> {
    struct Key {
        explicit Key() = default;
    };

  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("ptrk");

    /// Fed by the input (when given). The tracker takes hop sizes of 64 … 4,096 whose double
    /// is a power of two; with another it reports 0. Values outside 0 … 2³² − 1 throw
    /// std::out_of_range.
    static std::shared_ptr<SXFrequencyTracker> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                    int64_t hopSize = 4096, int64_t peakCount = 20);
    explicit SXFrequencyTracker(Key) {}

    /// The unit's amplitude ÷ the settings' channel count; 0 without a unit.
    double amplitude() const;
    /// The unit's frequency × the settings' channel count, in hertz; 0 without a unit.
    double frequency() const;
};
