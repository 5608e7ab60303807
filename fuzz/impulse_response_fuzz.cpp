// Impulse-response files as the convolution reads them: opened, converted to mono floats at
// the engine's rate, handed to a unit whose engine is then made and run for a few blocks.

#include "FuzzSupport.hpp"

#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "Platform/AudioToolbox/AudioTimeStamp.hpp"
#include "Sonorix/Nodes/Effects/SXConvolution.hpp"

#include <array>
#include <vector>

namespace {

SXConvolutionAudioUnit &unit()
{
    static const auto made = AUAudioUnit::make<SXConvolutionAudioUnit>(SXConvolution::ComponentDescription);
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quiet();
    const auto path = fuzz::writeInput("response.wav", data, size);
    SXConvolutionAudioUnit &convolution = unit();
    convolution.setPartitionLength(64);
    SXConvolution::readAudioFile(path, &convolution);
    convolution.initConvolutionEngine();

    std::array<std::vector<float>, 2> in{std::vector<float>(256, 0.0f), std::vector<float>(256, 0.0f)};
    in[0][0] = in[1][0] = 1.0f;
    std::array<std::vector<float>, 2> out{std::vector<float>(256), std::vector<float>(256)};
    AudioBufferList input, output;
    input.mNumberBuffers = output.mNumberBuffers = 2;
    for (std::uint32_t c = 0; c < 2; ++c) {
        input.mBuffers[c] = {1, 1024, in[c].data()};
        output.mBuffers[c] = {1, 1024, out[c].data()};
    }
    SXDSPBase &kernel = *convolution.kernel();
    kernel.setBuffers(&input, &output);
    AudioTimeStamp timestamp{};
    for (int block = 0; block < 4; ++block) {
        kernel.processWithEvents(&timestamp, 256, nullptr);
        timestamp.mSampleTime += 256;
    }
    return 0;
}
