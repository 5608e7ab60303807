#pragma once

// Kernels of the DSPKernel family: channel count and sample rate from the settings at
// construction; SXModuleKernel adds an owned DSP context.

#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "Sonorix/Core/DSPKernel.hpp"

#include <cstdint>

struct sp_data;

class SXDSPKernel : public DSPKernel {
  public:
    SXDSPKernel();
    virtual ~SXDSPKernel() = default;
    /// Stores the channel count only.
    virtual void init(int32_t channelCount, double /*sampleRate*/) { channels = channelCount; }

    int32_t channels;
    float sampleRate;
};

class SXModuleKernel : public SXDSPKernel {
  public:
    ~SXModuleKernel() override;
    /// Creates the context on the first call; every call sets its rate and channel count.
    void init(int32_t channelCount, double rate) override;

    sp_data *sp = nullptr;
};

/// The buffer lists of a render call, written by the unit before each cycle.
struct SXOutputBuffered {
    AudioBufferList *outBufferListPtr = nullptr;
};

struct SXBuffered : SXOutputBuffered {
    AudioBufferList *inBufferListPtr = nullptr;
};
