#pragma once

// Places a stereo signal between left (−1) and right (1); each input channel stays on its own
// side and is attenuated by the equal-power law. The pan is not clamped.

#include "Sonorix/Nodes/Mixing/SXPannerAudioUnit.hpp"
#include "Sonorix/Nodes/Mixing/SXPannerDSP.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXPanner final : public SXKernelBackedNode<SXPanner, SXPannerAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("pan2");
    static constexpr std::pair<double, double> panRange = SXPannerParameters[0].range();
    static constexpr double defaultPan = SXPannerParameters[0].defaultValue;

    static std::shared_ptr<SXPanner> make(const std::shared_ptr<SXNode> &input = nullptr,
                                          double pan = defaultPan);
    explicit SXPanner(Key key) : SXKernelBackedNode(key, SXPannerParameters) {}

    double pan() const { return value(0); }
    void setPan(double pan) { setValue(0, pan); }
    std::shared_ptr<AUParameter> panParameter() const { return parameterHandle(0); }
};
