/*
 * Builds the convolution node and feeds its unit an impulse response read from a file. The
 * callback passed to create does the whole set-up, because the engine is made from the partition
 * length and samples handed over before it.
 */
#include "Sonorix/Nodes/Effects/SXConvolution.hpp"

#include "Sonorix/Internals/AudioFile/ExtAudioFile+Sonorix.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <limits>

std::shared_ptr<SXConvolution> SXConvolution::make(const std::shared_ptr<SXNode> &input,
                                                   const std::filesystem::path &impulseResponseFileURL,
                                                   int64_t partitionLength)
{
    // Beyond 32 bits the length is refused: the engine is then left unmade.
    const int32_t partition = partitionLength >= 0 && partitionLength <= std::numeric_limits<int32_t>::max()
                                  ? int32_t(partitionLength)
                                  : 0;
    auto node = create(input, {}, [impulseResponseFileURL, partition](SXConvolutionAudioUnit &unit) {
        // 0 fails the kernel's isUsablePartition, so no convolvers are made. A plain cast would
        // turn 4294969344 into 2048, a usable length.
        unit.setPartitionLength(partition);
        readAudioFile(impulseResponseFileURL, &unit);
        unit.initConvolutionEngine();
        unit.start();
    });
    node->impulseResponseFileURL_ = impulseResponseFileURL;
    // Keeps the length as asked for, even one the unit received as 0.
    node->partitionLength_ = partitionLength;
    return node;
}

void SXConvolution::readAudioFile()
{
    // Nothing here makes the engine again, so convolvers already built keep their earlier
    // response.
    readAudioFile(impulseResponseFileURL_, internalAU().get());
}

void SXConvolution::readAudioFile(const std::filesystem::path &url, SXConvolutionAudioUnit *unit)
{
    auto samples = readMonoFloats(url, SXSettings::audioFormat().sampleRate());
    if (!samples || samples->empty() || !unit) {
        return; // nothing to convolve with
    }
    unit->setupAudioFileTable(samples->data(), uint32_t(samples->size()));
}
