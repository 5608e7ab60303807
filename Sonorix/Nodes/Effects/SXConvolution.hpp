#pragma once

// Convolution reverb: the input convolved with an impulse response read from an audio file,
// as mono 32-bit floats at the engine's rate. The partition length, the response and the
// engine are set up in that order when the unit arrives; then the node starts.

#include "Sonorix/Nodes/Effects/SXConvolutionAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <filesystem>

class SXConvolution final : public SXKernelBackedNode<SXConvolution, SXConvolutionAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("conv");
    static constexpr int64_t defaultPartitionLength = SXConvolutionDSP::defaultPartitionLength;

    /// `partitionLength` must be a power of two of at least 4; otherwise, and when the file
    /// cannot be read or holds nothing, the node passes its input through.
    static std::shared_ptr<SXConvolution> make(const std::shared_ptr<SXNode> &input,
                                               const std::filesystem::path &impulseResponseFileURL,
                                               int64_t partitionLength = defaultPartitionLength);
    explicit SXConvolution(Key key) : SXKernelBackedNode(key, {}) {}

    const std::filesystem::path &impulseResponseFileURL() const { return impulseResponseFileURL_; }
    int64_t partitionLength() const { return partitionLength_; }

    /// Reads the response and hands it to the unit; each failure is logged and ends the reading.
    void readAudioFile();
    /// The same for a given file and unit (none: read and logged only).
    static void readAudioFile(const std::filesystem::path &url, SXConvolutionAudioUnit *unit);

  private:
    std::filesystem::path impulseResponseFileURL_;
    int64_t partitionLength_ = defaultPartitionLength;
};
