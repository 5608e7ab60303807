#pragma once

// The audio unit hosting the tester's kernel.

#include "Sonorix/Core/BufferedBus.hpp"
#include "Sonorix/Core/SXAudioUnit.hpp"
#include "Sonorix/Internals/Testing/SXTesterDSPKernel.hpp"

#include <string>

class SXTesterAudioUnit : public SXAudioUnit {
  public:
    /// Values collected so far.
    int32_t samples() const noexcept { return int32_t(kernel_.samples); }
    /// Sets how many values to fingerprint: a new record replaces the old one.
    void setSamples(int32_t n);
    /// The fingerprint of the collected values.
    std::string md5();
    void start() override { kernel_.started = true; }
    void stop() override { kernel_.started = false; }

    void createParameters() override;
    /// Refuses an output bus whose channel count differs from the input bus's (-10875).
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;
    bool canProcessInPlace() const override { return true; }

  private:
    OSStatus render(const AudioTimeStamp *timestamp, AUAudioFrameCount frameCount,
                    AudioBufferList *outputData, const AURenderEvent *events,
                    const AURenderPullInputBlock &pullInputBlock) noexcept;

    SXTesterDSPKernel kernel_;
    BufferedInputBus inputBus_;
};
