/*
 * Writes ramps of known samples to PCM files in a scratch folder, reads them back through new file
 * objects, and compares frames, formats and positions. The writing object goes out of scope before
 * its file is opened again, so that the reader meets a finished file. Buffers carry the data both
 * ways: their format must match the file's processing format, and their frame length tells how
 * much of them counts. Further tests cover which container is chosen, reads in other sample
 * layouts, seeking, and the error code given for each kind of refusal.
 */
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/ExtAudioFile.hpp"
#include "Platform/Foundation/NSError.hpp"

#include "support/TestSupport.hpp"
#include "support/ThrownError.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The samples are described as interleaved in the file, whatever layout the buffers have that are
// written to it.
AVAudioSettings pcmSettings(double rate, int channels, int bits, bool isFloat)
{
    return {{AVFormatIDKey, 0x6c70636d},       {AVSampleRateKey, rate},
            {AVNumberOfChannelsKey, channels}, {AVLinearPCMBitDepthKey, bits},
            {AVLinearPCMIsFloatKey, isFloat},  {AVLinearPCMIsNonInterleaved, false}};
}

// A standard buffer whose channel c holds (c + 1) * ramp, a ramp inside -0.75...0.75.
std::shared_ptr<AVAudioPCMBuffer> ramps(double rate, AVAudioChannelCount channels, AVAudioFrameCount frames)
{
    auto buffer = AVAudioPCMBuffer::make(AVAudioFormat(rate, channels), frames);
    for (AVAudioChannelCount c = 0; c < channels; ++c) {
        for (AVAudioFrameCount i = 0; i < frames; ++i) {
            // Dividing by the channel count keeps the last channel at the full ramp and the others
            // below it. In stereo, frame 0 is -0.375 in channel 0 and -0.75 in channel 1, so
            // swapped channels show up as wrong values.
            buffer->floatChannelData()[c][i] = float(c + 1) / float(channels) * (-0.75f + 1.5f * i / frames);
        }
    }
    // A new buffer has frame length 0 whatever its capacity, so the samples count only once this
    // is set.
    buffer->setFrameLength(frames);
    return buffer;
}

// Copies count frames from start into a new buffer of the same format. The source must hold start
// + count frames, which nothing here checks, and must be deinterleaved float: each channel is
// copied as one unbroken run.
std::shared_ptr<AVAudioPCMBuffer> copyOf(const std::shared_ptr<AVAudioPCMBuffer> &buffer,
                                         AVAudioFrameCount start, AVAudioFrameCount count)
{
    auto part = AVAudioPCMBuffer::make(buffer->format(), count);
    for (AVAudioChannelCount c = 0; c < buffer->format().channelCount(); ++c) {
        std::copy_n(buffer->floatChannelData()[c] + start, count, part->floatChannelData()[c]);
    }
    part->setFrameLength(count);
    return part;
}

} // namespace

TEST(AVAudioFile, WritesAndReadsBackEveryContainerAndSampleType)
{
    struct Case {
        const char *file;
        int bits;
        bool isFloat;
        AVAudioCommonFormat stored;
        double tolerance; // one step of the stored resolution
    };
    // Float samples must come back exactly, hence a tolerance of 0. Integer files may be off by
    // one step, such as 1/32768 at 16 bits. The 24-bit files report Int32 as their common format.
    const Case cases[] = {
        {"f.caf", 32, true, AVAudioCommonFormat::pcmFormatFloat32, 0.0},
        {"f.wav", 32, true, AVAudioCommonFormat::pcmFormatFloat32, 0.0},
        {"f.aiff", 32, true, AVAudioCommonFormat::pcmFormatFloat32, 0.0},
        {"s16.caf", 16, false, AVAudioCommonFormat::pcmFormatInt16, 1.0 / 32768},
        {"s16.wav", 16, false, AVAudioCommonFormat::pcmFormatInt16, 1.0 / 32768},
        {"s16.aif", 16, false, AVAudioCommonFormat::pcmFormatInt16, 1.0 / 32768},
        {"s24.caf", 24, false, AVAudioCommonFormat::pcmFormatInt32, 1.0 / 8388608},
        {"s24.wav", 24, false, AVAudioCommonFormat::pcmFormatInt32, 1.0 / 8388608},
        {"s24.aifc", 24, false, AVAudioCommonFormat::pcmFormatInt32, 1.0 / 8388608},
    };
    sxtest::ScratchFolder folder;
    const auto written = ramps(48000.0, 2, 1000);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto url = folder.path() / c.file;
        {
            AVAudioFile file(forWriting, url, pcmSettings(48000.0, 2, c.bits, c.isFloat));
            EXPECT_EQ(file.fileFormat().commonFormat(), c.stored);
            // Two writes, of 600 and 400 frames, show that the second one goes on where the first
            // ended. Length and position then both stand at 1000.
            file.write(*copyOf(written, 0, 600));
            file.write(*copyOf(written, 600, 400));
            EXPECT_EQ(file.length(), 1000);
            EXPECT_EQ(file.framePosition(), 1000);
        }
        AVAudioFile file(forReading, url);
        EXPECT_EQ(file.length(), 1000);
        EXPECT_EQ(file.fileFormat().sampleRate(), 48000.0);
        EXPECT_EQ(file.fileFormat().channelCount(), 2u);
        EXPECT_EQ(file.fileFormat().commonFormat(), c.stored);
        // The processing format is deinterleaved float whatever sample type is stored, so one
        // comparison below serves every case.
        EXPECT_EQ(file.processingFormat(), AVAudioFormat(48000.0, 2));
        // Room for twice the frames in the file: the read must stop at the end and report 1000,
        // not the capacity.
        auto read = AVAudioPCMBuffer::make(file.processingFormat(), 2000);
        file.read(*read);
        ASSERT_EQ(read->frameLength(), 1000u);
        EXPECT_EQ(file.framePosition(), 1000);
        for (int ch = 0; ch < 2; ++ch) {
            // Steps of 37 check 28 frames a channel, from frame 0 to 27 * 37 = 999, so both the
            // first and the last frame are among them.
            for (int i = 0; i < 1000; i += 37) {
                EXPECT_NEAR(read->floatChannelData()[ch][i], written->floatChannelData()[ch][i], c.tolerance)
                    << "channel " << ch << " frame " << i;
            }
        }
        // The buffer still has length 1000 from the read before. A read at the end must set it to
        // 0, and does so without raising an error.
        file.read(*read);
        EXPECT_EQ(read->frameLength(), 0u) << "nothing is left after the end";
    }
}

// A device such as the null device has a name that chooses nothing: the settings choose.
TEST(AVAudioFile, AFileTypeInTheSettingsChoosesTheContainerWhateverTheName)
{
    // Each name either has no extension or one that disagrees with the type, so the right four
    // bytes at the start of the file can only come from the settings.
    const struct {
        AudioFileTypeID type;
        const char *file;
        const char *form;
    } cases[] = {{kAudioFileWAVEType, "wave.mp3", "RIFF"}, {kAudioFileAIFFType, "aiff", "FORM"},
                 {kAudioFileCAFType, "caf.wav", "caff"}};
    sxtest::ScratchFolder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto url = folder.path() / c.file;
        auto settings = pcmSettings(48000.0, 2, 16, false);
        settings[AVAudioFileTypeKey] = double(c.type);
        // The file object is a temporary, destroyed at the end of this statement, so the file is
        // closed before fopen looks at its header.
        AVAudioFile(forWriting, url, settings).write(*ramps(48000.0, 2, 100));
        std::FILE *stream = std::fopen(url.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        char form[4] = {};
        // A check that does not end the test on failure, so that the stream is still closed below.
        EXPECT_EQ(std::fread(form, 1, 4, stream), 4u);
        std::fclose(stream);
        // The four bytes have no terminating null, so the length has to be given.
        EXPECT_EQ(std::string(form, 4), c.form);
        EXPECT_EQ(AVAudioFile(forReading, url).length(), 100);
    }
    auto unknown = pcmSettings(48000.0, 2, 16, false);
    unknown[AVAudioFileTypeKey] = 0x4D504733; // 'MPG3'
    // The name ends in .wav, which would do by itself: the error shows that an unknown type in the
    // settings is not passed over in favour of the extension.
    EXPECT_EQ(sxtest::thrownError([&] { AVAudioFile(forWriting, folder.path() / "x.wav", unknown); }).code(),
              kAudioFileUnsupportedFileTypeError);
    // Without it, the extension chooses, in any case of letters; a name that is all extension has none.
    for (const auto &[name, chooses] : {std::pair{"x.wav", true}, std::pair{"x.AIFF", true}, std::pair{"x.aifc", true},
                                        std::pair{"x.caf", true}, std::pair{"x.mp3", false}, std::pair{"null", false},
                                        std::pair{".wav", false}}) {
        EXPECT_EQ(AVAudioFile::namesPCMContainer(name), chooses) << name;
    }
}

TEST(AVAudioFile, ReadsInTheAskedSampleTypeAndLayout)
{
    sxtest::ScratchFolder folder;
    const auto url = folder.path() / "s16.wav";
    const auto written = ramps(44100.0, 2, 256);
    {
        AVAudioFile file(forWriting, url, pcmSettings(44100.0, 2, 16, false));
        file.write(*written);
    }
    // The other two reads are compared with this one and not with the written ramp, because
    // storing 16 bits has already rounded the samples.
    AVAudioFile standard(forReading, url);
    auto reference = AVAudioPCMBuffer::make(standard.processingFormat(), 256);
    standard.read(*reference);

    AVAudioFile interleavedFile(forReading, url, AVAudioCommonFormat::pcmFormatFloat32, true);
    EXPECT_EQ(interleavedFile.processingFormat(),
              AVAudioFormat(AVAudioCommonFormat::pcmFormatFloat32, 44100.0, 2, true));
    auto interleaved = AVAudioPCMBuffer::make(interleavedFile.processingFormat(), 256);
    interleavedFile.read(*interleaved);

    AVAudioFile integerFile(forReading, url, AVAudioCommonFormat::pcmFormatInt16, false);
    auto integers = AVAudioPCMBuffer::make(integerFile.processingFormat(), 256);
    integerFile.read(*integers);

    ASSERT_EQ(interleaved->frameLength(), 256u);
    ASSERT_EQ(integers->frameLength(), 256u);
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 256; ++i) {
            const float expected = reference->floatChannelData()[c][i];
            // Channel c's pointer starts at its own first sample, and the next sample of that
            // channel is two places on, so frame i is at i * 2.
            EXPECT_EQ(interleaved->floatChannelData()[c][i * 2], expected);
            // A 16-bit sample divided by 32768 fits a float exactly, so multiplying again gives
            // the stored integer: -0.75 becomes -24576.
            EXPECT_EQ(integers->int16ChannelData()[c][i], std::lround(expected * 32768.0f));
        }
    }
}

TEST(AVAudioFile, ReadsFromItsPosition)
{
    sxtest::ScratchFolder folder;
    const auto url = folder.path() / "mono.caf";
    const auto written = ramps(8000.0, 1, 1000);
    {
        AVAudioFile file(forWriting, url, pcmSettings(8000.0, 1, 32, true));
        file.write(*written);
    }
    AVAudioFile file(forReading, url);
    auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), 300);
    // Without a count the read fills the buffer's capacity, here 300 frames, and moves the
    // position on by as many.
    file.read(*buffer);
    EXPECT_EQ(buffer->frameLength(), 300u);
    EXPECT_EQ(file.framePosition(), 300);
    file.setFramePosition(900);
    // Asks for 200 frames with only 100 left after frame 900. The read gives those 100, placed
    // from the start of the buffer over the earlier ones.
    file.read(*buffer, 200);
    ASSERT_EQ(buffer->frameLength(), 100u);
    EXPECT_EQ(buffer->floatChannelData()[0][0], written->floatChannelData()[0][900]);
    EXPECT_EQ(file.framePosition(), 1000);
}

TEST(AVAudioFile, RefusesWhatItCannotDo)
{
    sxtest::ScratchFolder folder;
    // The name has an extension that is accepted, so the refusal has to come from the contents.
    const auto text = folder.path() / "notes.wav";
    std::FILE *f = std::fopen(text.c_str(), "w");
    std::fputs("not audio at all, just words", f);
    std::fclose(f);
    // Settings that work. The cases below spoil one thing at a time, so that each error code has a
    // single cause.
    const auto good = pcmSettings(44100.0, 2, 16, false);
    auto noRate = good;
    noRate.erase(AVSampleRateKey);
    auto compressed = good;
    compressed[AVFormatIDKey] = 0x61616320; // 'aac '
    const auto standardStereo = AVAudioPCMBuffer::make(AVAudioFormat(44100.0, 2), 16);
    const auto mono = AVAudioPCMBuffer::make(AVAudioFormat(44100.0, 1), 16);
    // Gives the buffer frames to write, so that the write is refused for its format and is not
    // merely empty.
    mono->setFrameLength(16);

    struct Case {
        const char *what;
        std::function<void()> operation;
        OSStatus code;
    };
    // The operations capture the test's locals by reference, so they may run only while this
    // test's scope lasts.
    const Case cases[] = {
        {"missing file", [&] { AVAudioFile(forReading, folder.path() / "absent.wav"); },
         kAudioFileFileNotFoundError},
        {"not audio", [&] { AVAudioFile(forReading, text); }, kAudioFileInvalidFileError},
        {"unknown container", [&] { AVAudioFile(forWriting, folder.path() / "x.mp3", good); },
         kAudioFileUnsupportedFileTypeError},
        {"no sample rate", [&] { AVAudioFile(forWriting, folder.path() / "x.caf", noRate); },
         kAudioFileUnsupportedDataFormatError},
        {"12-bit samples",
         [&] { AVAudioFile(forWriting, folder.path() / "x.caf", pcmSettings(44100.0, 2, 12, false)); },
         kAudioFileUnsupportedDataFormatError},
        {"compressed data", [&] { AVAudioFile(forWriting, folder.path() / "x.caf", compressed); },
         kAudioFileUnsupportedDataFormatError},
        {"missing folder", [&] { AVAudioFile(forWriting, folder.path() / "no" / "x.caf", good); },
         kAudioFileUnspecifiedError},
        {"write of another format",
         [&] {
             // Opening succeeds with two channels. Only the write of a one-channel buffer fails,
             // as no conversion of channels is made.
             AVAudioFile file(forWriting, folder.path() / "y.caf", good);
             file.write(*mono);
         },
         kAudio_ParamError},
        {"read of a file being written",
         [&] {
             AVAudioFile file(forWriting, folder.path() / "z.caf", good);
             file.read(*standardStereo);
         },
         kAudioFileNotOpenError},
    };
    for (const auto &c : cases) {
        // Each refusal must arrive as a thrown NSError in the OSStatus domain with a description
        // that is not empty, as well as the right code.
        const NSError error = sxtest::thrownError(c.operation);
        EXPECT_EQ(error.domain(), NSOSStatusErrorDomain) << c.what;
        EXPECT_EQ(error.code(), c.code) << c.what;
        EXPECT_FALSE(error.localizedDescription().empty()) << c.what;
    }
}
