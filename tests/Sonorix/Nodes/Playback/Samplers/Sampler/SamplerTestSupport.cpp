/*
 * Builds what sampler tests need: generated samples, a kernel loaded with them, buffers to render
 * into, and audio files on disk. In memory, sine and wholeKeyboard supply the data and the
 * descriptor that loadAndMap hands to the kernel, and StereoOutput receives the render. The two
 * writers stand apart from that path: one encodes integers or float bit patterns with WavPack, the
 * other stores planar floats through AVAudioFile. No state is kept between calls.
 */
#include "SamplerTestSupport.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerDSP.hpp"

#include <wavpack/wavpack.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

namespace samplertest {

std::vector<float> sine(double hz, int frames, double rate, float amplitude)
{
    std::vector<float> data(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        // The phase comes from the index, so no error builds up: 441 Hz at 44100 has 100 samples
        // per cycle, and i = 25 gives the full amplitude.
        data[std::size_t(i)] = amplitude * float(std::sin(2 * std::numbers::pi * hz * i / rate));
    }
    return data;
}

SXSampleDescriptor wholeKeyboard(int root, float rootHz, bool looping, float loopStart, float loopEnd)
{
    SXSampleDescriptor d;
    d.noteNumber = root;
    d.noteFrequency = rootHz;
    d.minimumNoteNumber = 0;
    d.maximumNoteNumber = 127;
    d.isLooping = looping;
    d.loopStartPoint = loopStart;
    d.loopEndPoint = loopEnd;
    return d;
}

void loadAndMap(void *dsp, const std::vector<float> &planar, int channels, float rate,
                const SXSampleDescriptor &descriptor)
{
    // The length is per channel: 200 planar values in 2 channels are 100 frames. The descriptor
    // only borrows planar's storage.
    SXSampleDataDescriptor data{descriptor,   rate, false, channels, int32_t(planar.size()) / channels,
                                planar.data()};
    doSXSamplerLoadData(dsp, &data);
    doSXSamplerBuildKeyMap(dsp);
}

StereoOutput::StereoOutput(std::size_t frames, std::uint32_t bufferCount) : left(frames), right(frames)
{
    list.mNumberBuffers = bufferCount;
    float *channels[2] = {left.data(), right.data()};
    // With a bufferCount of 1 only left is wired and right keeps its zeros. The list holds raw
    // pointers, so resizing either vector would leave it stale.
    for (std::uint32_t i = 0; i < bufferCount && i < 2; ++i) {
        list.mBuffers[i] = {1, std::uint32_t(frames * sizeof(float)), channels[i]};
    }
}

namespace {
// WavPack takes a nonzero result as success, so a short write makes the encoding step fail.
int writeBlock(void *id, void *data, int32_t byteCount)
{
    return std::fwrite(data, 1, std::size_t(byteCount), static_cast<std::FILE *>(id)) ==
           std::size_t(byteCount);
}
} // namespace

void writeWavPack(const std::filesystem::path &path, const std::vector<std::int32_t> &interleaved,
                  int channels, int bitsPerSample, int sampleRate, bool isFloat)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
    WavpackContext *context = WavpackOpenFileOutput(writeBlock, file, nullptr);
    WavpackConfig config{};
    // Rounds up to whole bytes: 16 bits give 23 / 8 = 2, and 20 bits give 27 / 8 = 3.
    config.bytes_per_sample = (bitsPerSample + 7) / 8;
    config.bits_per_sample = bitsPerSample;
    config.num_channels = channels;
    config.channel_mask = channels == 2 ? 3 : 4;
    config.sample_rate = sampleRate;
    if (isFloat) {
        config.float_norm_exp = 127;
    }
    const auto frames = int64_t(interleaved.size()) / channels;
    // A failed step skips the later ones, but the context and the file are still closed before the
    // throw.
    bool ok = WavpackSetConfiguration64(context, &config, frames, nullptr) && WavpackPackInit(context);
    std::vector<std::int32_t> copy = interleaved; // the encoder may scribble on its input
    ok = ok && WavpackPackSamples(context, copy.data(), uint32_t(frames)) && WavpackFlushSamples(context);
    WavpackCloseFile(context);
    std::fclose(file);
    if (!ok) {
        throw std::runtime_error("WavPack encoding failed for " + path.string());
    }
}

void writeAudioFile(const std::filesystem::path &path, const std::vector<std::vector<float>> &channels,
                    double sampleRate)
{
    const AVAudioFormat format(sampleRate, AVAudioChannelCount(channels.size()));
    const auto frames = AVAudioFrameCount(channels.front().size());
    auto buffer = AVAudioPCMBuffer::make(format, frames);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        std::copy(channels[c].begin(), channels[c].end(), buffer->floatChannelData()[c]);
    }
    // The frame length marks how much of the buffer is valid, so it has to be set before the
    // write.
    buffer->setFrameLength(frames);
    AVAudioFile file(forWriting, path, audioSettings(format));
    file.write(*buffer);
}

} // namespace samplertest
