#pragma once

// Comb-filter reverb: a feedback comb whose loop time is set once and whose reverberation
// time is live.

#include "Sonorix/Nodes/Effects/SXCombFilterReverbAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXCombFilterReverb final : public SXKernelBackedNode<SXCombFilterReverb, SXCombFilterReverbAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("comb");
    static constexpr std::pair<double, double> reverbDurationRange = SXCombFilterReverbParameters[0].range();
    static constexpr double defaultReverbDuration = SXCombFilterReverbParameters[0].defaultValue;
    static constexpr double defaultLoopDuration = 0.1;

    /// Fed by the input (when given); the kernel raises a negative duration to 0 and keeps any other.
    static std::shared_ptr<SXCombFilterReverb> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                    double reverbDuration = defaultReverbDuration,
                                                    double loopDuration = defaultLoopDuration);
    explicit SXCombFilterReverb(Key key) : SXKernelBackedNode(key, SXCombFilterReverbParameters) {}

    /// Seconds to fall by 60 dB; the kernel takes anything from 0 up.
    double reverbDuration() const { return value(0); }
    void setReverbDuration(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> reverbDurationParameter() const { return parameterHandle(0); }
};
