/*
 * Puts the noise audio units into the node graph through one template that the three final classes
 * derive from, passing themselves and their unit type. The amplitude is value 0 of the
 * kernel-backed base, so the setter writes there and the getter reads back from there. Nodes are
 * built with make, which hands the starting amplitude to the base.
 */
#pragma once

// White, pink and brownian noise: one amplitude each, sounding without start.

#include "Sonorix/Nodes/Generators/Noise/SXNoiseAudioUnits.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

template <class Node, class Unit> class SXNoiseNode : public SXKernelBackedNode<Node, Unit> {
  public:
    static constexpr std::pair<double, double> amplitudeRange = SXNoiseParameters[0].range();
    static constexpr double defaultAmplitude = 1.0;

    static std::shared_ptr<Node> make(double amplitude = defaultAmplitude)
    {
        // The braced values follow the parameter table's order; it has one row, so the amplitude
        // stands alone.
        return SXKernelBackedNode<Node, Unit>::create(nullptr, {amplitude});
    }

    /// 0 … 1 in the kernel; the node keeps what was set.
    double amplitude() const { return this->value(0); }
    void setAmplitude(double amplitude) { this->setValue(0, amplitude); }

  protected:
    using SXKernelBackedNode<Node, Unit>::SXKernelBackedNode;
};

class SXWhiteNoise final : public SXNoiseNode<SXWhiteNoise, SXWhiteNoiseAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("wnoz");
    explicit SXWhiteNoise(Key key) : SXNoiseNode(key, SXNoiseParameters) {}
};

class SXPinkNoise final : public SXNoiseNode<SXPinkNoise, SXPinkNoiseAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("pink");
    explicit SXPinkNoise(Key key) : SXNoiseNode(key, SXNoiseParameters) {}
};

class SXBrownianNoise final : public SXNoiseNode<SXBrownianNoise, SXBrownianNoiseAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = generatorDescription("bron");
    explicit SXBrownianNoise(Key key) : SXNoiseNode(key, SXNoiseParameters) {}
};
