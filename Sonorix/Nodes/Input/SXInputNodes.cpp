/*
 * Routes the engine's input node into a mixer per node and treats volume as the on/off state.
 * Starting and stopping only rewrite the mixer's volume, so the graph connections stay as the
 * factories made them.
 */
#include "Sonorix/Nodes/Input/SXInputNodes.hpp"

#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <exception>

SXInputVolume::SXInputVolume() : mixer_(AVAudioMixerNode::make())
{
    setAvAudioNode(mixer_);
}

void SXInputVolume::setVolume(double volume)
{
    volume_ = volume < 0.0 ? 0.0 : volume;
    mixer_->setOutputVolume(float(volume_));
}

void SXInputVolume::start()
{
    if (!isStarted()) {
        setVolume(lastKnownVolume_);
    }
}

// The volume is kept before it is zeroed: at 0.5, stop keeps 0.5 and start brings it back. A
// second stop is skipped, since it would overwrite the kept value with 0. Only stop keeps a value,
// so setVolume(0) followed by start gives the volume of the last stop, or 1.
void SXInputVolume::stop()
{
    if (isStarted()) {
        lastKnownVolume_ = volume_;
        setVolume(0.0);
    }
}

std::shared_ptr<SXStereoInput> SXStereoInput::make()
{
    auto node = std::make_shared<SXStereoInput>(Key{});
    SXSettings::setAudioInputEnabled(true);
    const auto engine = SXManager::engine();
    auto input = SXInput::of(engine->inputNode());
    input->connect(SXInput::of(node->mixer()), node->mixer()->nextAvailableInputBus());
    return node;
}

SXStereoInput::~SXStereoInput()
{
    SXSettings::setAudioInputEnabled(false);
}

std::optional<AVAudioFormat> SXMicrophone::deviceFormat()
{
    const AVAudioFormat input = SXManager::engine()->inputNode()->inputFormat(0);
    const double rate = AVAudioSession::sharedInstance().sampleRate();
    if (const auto &layout = input.channelLayout()) {
        return AVAudioFormat::make(input.commonFormat(), rate, input.isInterleaved(), *layout);
    }
    return AVAudioFormat::standard(rate, 2);
}

std::shared_ptr<SXMicrophone> SXMicrophone::make(const std::optional<AVAudioFormat> &format)
{
    // The device format must be obtainable even when the caller passes its own, and it is checked
    // before the input flag or the engine's graph is changed.
    const auto device = deviceFormat();
    if (!device) {
        SXLog({"Error! Cannot unwrap format for device. Can't init the mic."});
        return nullptr;
    }
    auto node = std::make_shared<SXMicrophone>(Key{});
    SXSettings::setAudioInputEnabled(true);
    const auto engine = SXManager::engine();
    engine->attach(node->avAudioUnitOrNode());
    engine->connect(engine->inputNode(), node->mixer(), format ? *format : *device);
    return node;
}

void SXMicrophone::setDevice(const SXDevice &device)
{
    try {
        SXManager::setInputDevice(device);
    } catch (const std::exception &) {
        SXLog({"Could not set input device"});
    }
}
