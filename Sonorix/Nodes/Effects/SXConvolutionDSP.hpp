#pragma once

// The convolution's kernel: a partitioned FFT convolver per side (channel 0, and every other
// channel on the second) over one mono impulse response, which the kernel keeps. Output is
// scaled by 0.05. Without a usable response or partition length the input passes unscaled.

#include "Sonorix/Nodes/Effects/SXEffectDSP.hpp"

#include <array>
#include <cstdint>
#include <memory>

struct sp_conv;
struct sp_ftbl;

class SXConvolutionDSP final : public SXEffectDSP<SXConvolutionDSP, 0> {
  public:
    static constexpr std::array<SXParameterInfo, 0> noParameters{};
    static constexpr int32_t defaultPartitionLength = 2048;

    SXConvolutionDSP() : SXEffectDSP(noParameters, false) {}
    ~SXConvolutionDSP() override;

    /// Control side, before the engine is made.
    void setPartitionLength(int32_t length) override { partitionLength_ = length; }
    /// Copies the samples into the kernel's own table.
    void setUpTable(float *samples, uint32_t count) override;
    /// Makes both convolvers from the table and partition length, when both are usable; each
    /// later allocation makes them anew from the same.
    void initConvolutionEngine() override;

    void init(int32_t channelCount, double rate) override;
    void deinit() override;
    void setParameter(uint64_t, float, bool) override {}
    float getParameter(uint64_t) override { return 0.0f; }

    void applyParameters() noexcept {}
    void processFrame(uint32_t frame) noexcept;

    /// For tests: whether the convolvers exist, and the table's size in frames.
    bool hasEngine() const noexcept { return left_ != nullptr; }
    uint32_t tableSize() const noexcept { return tableSize_; }
    int32_t partitionLength() const noexcept { return partitionLength_; }

    /// A partition the convolver takes: a power of two of at least 4 (and at most 2^29).
    static bool isUsablePartition(int32_t length) noexcept;

  private:
    void buildEngine();
    void releaseEngine() noexcept;

    sp_conv *left_ = nullptr;
    sp_conv *right_ = nullptr;
    /// The latest response handed over, and the one the convolvers were made from.
    sp_ftbl *table_ = nullptr;
    sp_ftbl *engineTable_ = nullptr;
    uint32_t tableSize_ = 4096;
    int32_t partitionLength_ = defaultPartitionLength;
    bool engineWanted_ = false;
};

std::unique_ptr<SXDSPBase> createConvolutionDSP(int32_t channelCount, double sampleRate);
