#pragma once

// Collects the first values of its input, frame by frame and channel by channel, into a test
// record that fingerprints them; its output is always silence.

#include "Sonorix/Core/SXDSPKernel.hpp"

#include <atomic>
#include <cstdint>
#include <string>

struct sp_data;
struct sp_test;

class SXTesterDSPKernel : public SXDSPKernel, public SXBuffered {
  public:
    ~SXTesterDSPKernel() override;
    /// Stores the channel count, makes the DSP context and seeds it with 12345.
    void init(int32_t channelCount, double sampleRate) override;
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;
    void startRamp(uint64_t, float, uint32_t) noexcept override {}

    /// A new record with room for n values; the collected count is kept.
    void setTarget(uint32_t n);
    /// Drops the record; a new target must be set before collecting again.
    void destroyRecord() noexcept;
    /// The digest of the record's values as 32 lowercase hexadecimal digits ("" without a record).
    std::string digest();

    sp_data *sp = nullptr;
    struct sp_test *sp_test = nullptr;
    uint32_t samples = 0;
    uint32_t totalSamples = 0;
    std::atomic<bool> started{true};
};
