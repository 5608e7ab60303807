#pragma once

// Flat-frequency-response reverb: an all-pass loop whose loop time is set once and whose
// reverberation time is live.

#include "Sonorix/Nodes/Effects/SXFlatFrequencyResponseReverbAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXFlatFrequencyResponseReverb final
    : public SXKernelBackedNode<SXFlatFrequencyResponseReverb, SXFlatFrequencyResponseReverbAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("alps");
    static constexpr std::pair<double, double> reverbDurationRange =
        SXFlatFrequencyResponseReverbParameters[0].range();
    static constexpr double defaultReverbDuration = SXFlatFrequencyResponseReverbParameters[0].defaultValue;
    static constexpr double defaultLoopDuration = 0.1;

    /// Fed by the input (when given); the kernel clamps what it takes, the node keeps the values as set.
    static std::shared_ptr<SXFlatFrequencyResponseReverb> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                               double reverbDuration = defaultReverbDuration,
                                                               double loopDuration = defaultLoopDuration);
    explicit SXFlatFrequencyResponseReverb(Key key)
        : SXKernelBackedNode(key, SXFlatFrequencyResponseReverbParameters)
    {
    }

    /// Seconds to fall by 60 dB; the kernel clamps to 0 … 10.
    double reverbDuration() const { return value(0); }
    void setReverbDuration(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> reverbDurationParameter() const { return parameterHandle(0); }
};
