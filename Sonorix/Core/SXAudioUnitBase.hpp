#pragma once

// The audio unit of nearly every framework node: owns the node's kernel and connects the
// audio-unit world to it. Tree reads and writes become kernel getParameter/setParameter,
// allocation initialises and resets the kernel, each cycle hands it buffers and events, and
// start, stop and bypass switch it.

#include "Sonorix/Core/BufferedAudioUnit.hpp"
#include "Sonorix/Core/SXDSPBase.hpp"

#include <memory>

class SXAudioUnitBase : public BufferedAudioUnit {
  public:
    SXDSPBase *kernel() const noexcept { return dsp_.get(); }
    SXDSPBase *dsp() const noexcept { return dsp_.get(); }

    float parameterWithAddress(AUParameterAddress address);
    /// The kernel ramps to the value.
    void setParameterWithAddress(AUParameterAddress address, AUValue value);
    void setParameterImmediatelyWithAddress(AUParameterAddress address, AUValue value);

    virtual void start();
    virtual void stop();
    bool shouldBypassEffect() const override;
    void setShouldBypassEffect(bool bypass) override;
    void clear();
    void initializeConstant(float value);
    bool isPlaying() const;
    bool isSetUp() const;
    void setupWaveform(int32_t size);
    void setWaveformValue(float value, uint32_t index);
    void setupAudioFileTable(float *table, uint32_t size);
    void setPartitionLength(int32_t length);
    void initConvolutionEngine();

    /// Stores the tree and routes its value observer, provider and display text ("%.2f") to
    /// the kernel held now.
    void setParameterTree(std::shared_ptr<AUParameterTree> tree) override;
    bool canProcessInPlace() const override { return false; }

    /// Initialises the kernel with the output format, then resets it.
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    ProcessEventsBlock processEventsBlock(const AVAudioFormat &format) override;

  protected:
    /// Makes the node's kernel, already initialised; the base makes none.
    virtual std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount);
    void initWithComponentDescription(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options) override;
    /// The kernel the operations go to: the unit's own, or an idle one when it made none.
    SXDSPBase &target() const;

  private:
    std::unique_ptr<SXDSPBase> dsp_;
    mutable std::unique_ptr<SXDSPBase> idle_;
};

/// For generators and instruments: no input bus, and the waveform, trigger, looping, target
/// and MIDI operations go to the kernel.
class SXGeneratorAudioUnitBase : public SXAudioUnitBase {
  public:
    bool shouldAllocateInputBus() const override { return false; }
    void setupIndividualWaveform(uint32_t waveform, int32_t size);
    void setIndividualWaveform(uint32_t waveform, float value, uint32_t index);
    void trigger();
    void triggerFrequency(float frequency, float amplitude);
    void triggerType(uint8_t type, float amplitude);
    bool isLooping();
    void toggleLooping();
    void setTarget(AudioUnit unit);
    void addMIDIEvent(uint8_t status, uint8_t data1, uint8_t data2, double beat);
};
