/*
 * Connects the synth's parameter table and note calls to its kernel. Initialisation runs the base
 * class first and then publishes SXSynthParameters; notes and the pedal are cast through to the
 * kernel's plain functions, which ignore a null kernel.
 */
#include "Sonorix/Nodes/Generators/Polysynths/SXSynthAudioUnit.hpp"

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXSynthDSP.hpp"

void SXSynthAudioUnit::initWithComponentDescription(const AudioComponentDescription &description,
                                                    AudioComponentInstantiationOptions options)
{
    SXGeneratorAudioUnitBase::initWithComponentDescription(description, options);
    publishParameterTable(*this, SXSynthParameters);
}

std::unique_ptr<SXDSPBase> SXSynthAudioUnit::initDSP(double sampleRate, uint32_t channelCount)
{
    // The factory returns a bare new object, which the unique_ptr takes over at once.
    return std::unique_ptr<SXDSPBase>(createSXSynthDSP(int32_t(channelCount), sampleRate));
}

void SXSynthAudioUnit::playNote(uint8_t noteNumber, uint8_t velocity, float noteFrequency)
{
    doSXSynthPlayNote(static_cast<SXSynthDSP *>(dsp()), noteNumber, velocity, noteFrequency);
}

void SXSynthAudioUnit::stopNote(uint8_t noteNumber, bool immediate)
{
    doSXSynthStopNote(static_cast<SXSynthDSP *>(dsp()), noteNumber, immediate);
}

void SXSynthAudioUnit::sustainPedal(bool down)
{
    doSXSynthSustainPedal(static_cast<SXSynthDSP *>(dsp()), down);
}
