/*
 * Puts a sampler unit behind an engine node that forwards its calls to it. The constructor builds
 * the unit directly together with its render wrapper and hands both to the base class. From then
 * on a call fetches the unit back from the base, casts it to its real type and passes the
 * arguments on unchanged. The node holds no gain, pan or tuning of its own, so the getters report
 * what the unit holds.
 */
#include "Platform/AVFoundation/AVAudioUnit.hpp"

#include "Platform/AVFoundation/AVAudioUnitComponent.hpp"
#include "Platform/AVFoundation/SystemInstruments/AUSampler.hpp"

namespace {

// Made directly, not through the registry: the name is the unit's own.
class SamplerRenderUnit : public AUAudioUnitRenderUnit {
  public:
    using AUAudioUnitRenderUnit::AUAudioUnitRenderUnit;
    std::optional<std::string> audioUnitName() const override { return "AUSampler"; }
};

std::shared_ptr<AURenderUnit> makeSamplerUnit()
{
    const AudioComponentDescription description{kAudioUnitType_MusicDevice, kAudioUnitSubType_Sampler,
                                                fourCharCode("appl"), kAudioComponentFlag_CanLoadInProcess, 0};
    return std::make_shared<SamplerRenderUnit>(AUAudioUnit::make<AUSampler>(description));
}

} // namespace

AVAudioUnitSampler::AVAudioUnitSampler() : AVAudioUnitMIDIInstrument(makeSamplerUnit()) {}

// The cast is unchecked. It holds because the constructor accepts no other unit than the AUSampler
// from makeSamplerUnit(); putting another class there would make each call here undefined
// behaviour.
AUSampler &AVAudioUnitSampler::sampler() const
{
    return static_cast<AUSampler &>(*audioUnit());
}

void AVAudioUnitSampler::loadAudioFiles(const std::vector<URL> &urls)
{
    sampler().loadAudioFiles(urls);
}

void AVAudioUnitSampler::loadInstrument(const URL &url)
{
    sampler().loadInstrument(url);
}

void AVAudioUnitSampler::loadSoundBankInstrument(const URL &url, std::uint8_t program, std::uint8_t bankMSB,
                                                 std::uint8_t bankLSB)
{
    sampler().loadSoundBankInstrument(url, program, bankMSB, bankLSB);
}

float AVAudioUnitSampler::masterGain() const
{
    return sampler().masterGain();
}

void AVAudioUnitSampler::setMasterGain(float gain)
{
    sampler().setMasterGain(gain);
}

float AVAudioUnitSampler::stereoPan() const
{
    return sampler().stereoPan();
}

void AVAudioUnitSampler::setStereoPan(float pan)
{
    sampler().setStereoPan(pan);
}

float AVAudioUnitSampler::globalTuning() const
{
    return sampler().globalTuning();
}

void AVAudioUnitSampler::setGlobalTuning(float cents)
{
    sampler().setGlobalTuning(cents);
}
