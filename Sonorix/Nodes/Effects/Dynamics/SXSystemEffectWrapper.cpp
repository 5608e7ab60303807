/*
 * Runs a system effect unit beside a dry path and blends the two by mixer volumes. wire() has to
 * run first, because the SXNode base is constructed from the output mixer's node; the constructor
 * then takes over the graph. start() and stop() only move the mix.
 */
#include "Sonorix/Nodes/Effects/Dynamics/SXSystemEffectWrapper.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <algorithm>

SXSystemEffectWrapper::Graph SXSystemEffectWrapper::wire(const AudioComponentDescription &description,
                                                         const std::shared_ptr<SXNode> &input)
{
    Graph g{std::make_shared<SXMixer>(), std::make_shared<SXMixer>(), std::make_shared<SXMixer>(),
            std::make_shared<SXMixer>(), nullptr};
    // These volumes match the initial dryWetMix_ of 1.
    g.inputGain->setVolume(0.0f);
    g.effectGain->setVolume(1.0f);
    if (input) {
        input->connect(std::static_pointer_cast<SXInput>(g.inputMixer));
    }
    g.inputMixer->connect(std::vector<std::shared_ptr<SXInput>>{g.inputGain, g.effectGain});

    g.effect = AVAudioUnitEffect::make(description);
    // The result is dropped on purpose: AVAudioEngine creates its input node on first access.
    if (SXSettings::audioInputEnabled()) {
        SXManager::engine()->inputNode();
    }
    SXManager::engine()->attach(g.effect);

    // The order of these two lines gives the dry path bus 0 and the effect bus 1.
    g.inputGain >> g.mixer;
    g.effectGain >> SXInput::of(g.effect) >> g.mixer;
    return g;
}

// The base and au_ read graph before the moves below empty it.
SXSystemEffectWrapper::SXSystemEffectWrapper(Graph graph, InputMixerOnDetach inputMixerOnDetach)
    : SXNode(graph.mixer->avAudioNode(), false), au_{graph.effect}, mixer_(std::move(graph.mixer)),
      inputMixer_(std::move(graph.inputMixer)), inputGain_(std::move(graph.inputGain)),
      effectGain_(std::move(graph.effectGain)), internalEffect_(std::move(graph.effect)),
      inputMixerOnDetach_(inputMixerOnDetach)
{
}

void SXSystemEffectWrapper::setDryWetMix(double mix)
{
    dryWetMix_ = std::clamp(mix, 0.0, 1.0);
    // A mix of 0.25 gives volumes of 0.75 dry and 0.25 effect.
    inputGain_->setVolume(float(1.0 - dryWetMix_));
    effectGain_->setVolume(float(dryWetMix_));
}

void SXSystemEffectWrapper::start()
{
    if (!isStarted_) {
        setDryWetMix(lastKnownMix_);
        isStarted_ = true;
    }
}

void SXSystemEffectWrapper::stop()
{
    // Without this check a second stop() would remember the 0 set by the first.
    if (isStarted_) {
        lastKnownMix_ = dryWetMix_;
        setDryWetMix(0.0);
        isStarted_ = false;
    }
}

void SXSystemEffectWrapper::detach()
{
    stop();
    std::vector<std::shared_ptr<AVAudioNode>> nodes;
    if (inputMixerOnDetach_ == InputMixerOnDetach::leaves) {
        nodes.push_back(inputMixer_->avAudioNode());
    }
    nodes.insert(nodes.end(), {inputGain_->avAudioNode(), effectGain_->avAudioNode(), mixer_->avAudioNode()});
    SXManager::detach(nodes);
    SXManager::detach({internalEffect_});
}

double SXSystemEffectWrapper::send(AudioUnitParameterID parameter, double value, double minimum,
                                   double maximum) const
{
    // The caller stores the returned double; only the unit's copy is narrowed to float.
    const double limited = std::clamp(value, minimum, maximum);
    au_.setParameter(parameter, float(limited));
    return limited;
}
