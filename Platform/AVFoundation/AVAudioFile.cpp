/*
 * Moves PCM buffers to and from audio files through one of several backends kept in a Handle: a
 * libsndfile reader or writer, a block of decoded samples, or an AAC encoder. The constructor
 * picks the backend from the file name and, for writing, the settings; it also fixes the file
 * format and the processing format. After that, read and write take only buffers in the processing
 * format and advance position_ by the frames they moved. The backends work on interleaved frames,
 * so buffers with one channel per block are rearranged on the way. Failures are thrown as NSError.
 */
#include "Platform/AVFoundation/AVAudioFile.hpp"

#include "Platform/AVFoundation/AVAsset.hpp"
#include "Platform/AVFoundation/MediaEncoder.hpp"

#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/AudioStreamBasicDescription.hpp"
#include "Platform/AudioToolbox/ExtAudioFile.hpp"
#include "Platform/AudioToolbox/MediaDecoder.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/DSP/SoundFile.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// A successful open fills in exactly one of the members. writing_ tells the reading pair from the
// writing pair; within a pair, decoded and encoder are tested first, and the libsndfile member is
// used when they are empty.
struct AVAudioFile::Handle {
    // A file open for writing.
    SNDFILE *file = nullptr;
    std::unique_ptr<sp::SoundFile> reading;
    // Compressed files are decoded whole when opened: interleaved floats.
    std::optional<std::vector<float>> decoded;
    // AAC files are encoded as written and completed when closed.
    std::unique_ptr<Media::Encoder> encoder;
    // Closing completes the file on disk. This also runs when an open function throws inside a
    // constructor, because handle_ is already a finished member by then, so a half-opened file is
    // still closed.
    ~Handle()
    {
        if (file) {
            sf_close(file);
        }
        if (encoder) {
            try {
                encoder->finish();
            } catch (...) {
                // Nothing to report to from a destructor: the file stays incomplete.
            }
        }
    }
};

namespace {

NSError fileError(OSStatus status, const std::string &message)
{
    return NSError(NSOSStatusErrorDomain, status, {{NSLocalizedDescriptionKey, message}});
}

std::string lowercased(std::string text)
{
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string extensionOf(const AVAudioFile::URL &url)
{
    const std::string ext = url.extension().string();
    // extension() keeps the dot, so ".WAV" becomes "wav". A name without an extension has no dot
    // to drop, and substr(1) on it would throw.
    return lowercased(ext.empty() ? ext : ext.substr(1));
}

// Expects lower case without the dot. nullopt means that the name is not one of the PCM
// containers, which callers turn into an error or a plain no.
std::optional<int> containerFor(const std::string &extension)
{
    if (extension == "caf") {
        return SF_FORMAT_CAF;
    }
    if (extension == "wav") {
        return SF_FORMAT_WAV;
    }
    if (extension == "aif" || extension == "aiff" || extension == "aifc") {
        return SF_FORMAT_AIFF;
    }
    return std::nullopt;
}

std::optional<int> containerOfType(double fileType)
{
    // Goes through the extension table, so a container chosen by type and one chosen by name end
    // up as the same libsndfile format. The type arrives as a double, as settings numbers do, and
    // a 32-bit code is exact in one.
    return containerFor(fileType == kAudioFileWAVEType   ? "wav"
                        : fileType == kAudioFileAIFFType ? "aif"
                        : fileType == kAudioFileCAFType  ? "caf"
                                                         : "");
}

// The sample type a stored encoding reads as without loss.
AVAudioCommonFormat commonFormatOf(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
        return AVAudioCommonFormat::pcmFormatInt16;
    case SF_FORMAT_PCM_24:
    // 24-bit samples have no type of their own and widen to 32 bits. A 32-bit float would not do
    // for 32-bit integers, as it carries only 24 significant bits.
    case SF_FORMAT_PCM_32:
        return AVAudioCommonFormat::pcmFormatInt32;
    case SF_FORMAT_DOUBLE:
        return AVAudioCommonFormat::pcmFormatFloat64;
    // Covers 32-bit float and the encodings not listed above, such as µ-law.
    default:
        return AVAudioCommonFormat::pcmFormatFloat32;
    }
}

AVAudioFormat formatOrThrow(AVAudioCommonFormat commonFormat, double sampleRate, std::int64_t channels,
                            bool interleaved)
{
    std::optional<AVAudioFormat> format;
    // The count is checked while still 64 bits wide, so a negative or huge value cannot wrap into
    // a valid one in the cast. The upper bound is there because a non-interleaved format needs one
    // buffer per channel in the list.
    if (channels > 0 && channels <= AudioBufferList::kMaxBuffers) {
        format = AVAudioFormat::make(commonFormat, sampleRate, static_cast<AVAudioChannelCount>(channels),
                                     interleaved);
    }
    if (!format) {
        throw fileError(kAudioFileUnsupportedDataFormatError,
                        "unsupported format: " + std::to_string(channels) + " channels at " +
                            std::to_string(sampleRate) + " Hz");
    }
    return *format;
}

// Frames go from a buffer to the file's interleaved frames through these, one per sample type.
sf_count_t writeFrames(SNDFILE *file, const float *data, sf_count_t frames)
{
    // The writef calls count frames, not samples: for stereo, a result of 100 means that 200
    // values were taken. libsndfile converts from the type passed to the encoding of the file.
    return sf_writef_float(file, data, frames);
}
sf_count_t writeFrames(SNDFILE *file, const double *data, sf_count_t frames)
{
    return sf_writef_double(file, data, frames);
}
sf_count_t writeFrames(SNDFILE *file, const std::int16_t *data, sf_count_t frames)
{
    return sf_writef_short(file, data, frames);
}
sf_count_t writeFrames(SNDFILE *file, const std::int32_t *data, sf_count_t frames)
{
    return sf_writef_int(file, data, frames);
}

// For an interleaved buffer this returns the start of the shared block whatever c is, so the
// caller has to add the channel offset itself. Sample must match the buffer's format, as the
// memory is only cast.
template <class Sample> Sample *channel(const AVAudioPCMBuffer &buffer, std::uint32_t c)
{
    return static_cast<Sample *>(
        buffer.audioBufferList()->mBuffers[buffer.format().isInterleaved() ? 0 : c].mData);
}

template <class Sample> sf_count_t readInto(sp::SoundFile &file, AVAudioPCMBuffer &buffer, sf_count_t frames)
{
    const std::uint32_t channels = buffer.format().channelCount();
    // Interleaved and mono buffers already have the layout of the file's frames, so they are
    // filled directly without a scratch copy.
    if (buffer.format().isInterleaved() || channels == 1) {
        return file.read(channel<Sample>(buffer, 0), frames);
    }
    std::vector<Sample> frameData(static_cast<std::size_t>(frames) * channels);
    const sf_count_t read = file.read(frameData.data(), frames);
    for (std::uint32_t c = 0; c < channels; ++c) {
        Sample *out = channel<Sample>(buffer, c);
        // Stops at the frames actually read, so a short read never copies unread scratch values.
        // In stereo, frame 3 of channel 1 comes from index 3 * 2 + 1 = 7.
        for (sf_count_t i = 0; i < read; ++i) {
            out[i] = frameData[static_cast<std::size_t>(i) * channels + c];
        }
    }
    return read;
}

// The mirror of readInto: separate channels are woven into a scratch block first, while
// interleaved and mono buffers go straight to the file. Returns the frames written, which may be
// fewer than asked for.
template <class Sample> sf_count_t writeFrom(SNDFILE *file, const AVAudioPCMBuffer &buffer, sf_count_t frames)
{
    const std::uint32_t channels = buffer.format().channelCount();
    if (buffer.format().isInterleaved() || channels == 1) {
        return writeFrames(file, channel<Sample>(buffer, 0), frames);
    }
    std::vector<Sample> frameData(static_cast<std::size_t>(frames) * channels);
    for (std::uint32_t c = 0; c < channels; ++c) {
        const Sample *in = channel<Sample>(buffer, c);
        for (sf_count_t i = 0; i < frames; ++i) {
            frameData[static_cast<std::size_t>(i) * channels + c] = in[i];
        }
    }
    return writeFrames(file, frameData.data(), frames);
}

// Calls the operation with a value of the sample type of the format.
template <class Operation> sf_count_t bySampleType(AVAudioCommonFormat format, Operation &&operation)
{
    // The value passed to the operation carries only its type: callers take decltype(sample) to
    // pick the template instance and ignore the value.
    switch (format) {
    case AVAudioCommonFormat::pcmFormatFloat32:
        return operation(float{});
    case AVAudioCommonFormat::pcmFormatFloat64:
        return operation(double{});
    case AVAudioCommonFormat::pcmFormatInt16:
        return operation(std::int16_t{});
    case AVAudioCommonFormat::pcmFormatInt32:
        return operation(std::int32_t{});
    // No sample type fits, so nothing is moved and the result is 0. Both callers ask for at least
    // one frame, so they see this as a short transfer and throw.
    case AVAudioCommonFormat::otherFormat:
        break;
    }
    return 0;
}

} // namespace

// Without a requested format, buffers hold 32-bit floats with each channel in its own block. The
// handle must exist before the open function runs, since that function fills it in.
AVAudioFile::AVAudioFile(ForReading, const URL &url) : url_(url), handle_(std::make_unique<Handle>())
{
    openForReading(AVAudioCommonFormat::pcmFormatFloat32, false);
}

AVAudioFile::AVAudioFile(ForReading, const URL &url, AVAudioCommonFormat commonFormat, bool interleaved)
    : url_(url), handle_(std::make_unique<Handle>())
{
    openForReading(commonFormat, interleaved);
}

AVAudioFile::AVAudioFile(ForWriting, const URL &url, const AVAudioSettings &settings)
    : url_(url), handle_(std::make_unique<Handle>())
{
    openForWriting(settings, AVAudioCommonFormat::pcmFormatFloat32, false);
}

AVAudioFile::AVAudioFile(ForWriting, const URL &url, const AVAudioSettings &settings,
                         AVAudioCommonFormat commonFormat, bool interleaved)
    : url_(url), handle_(std::make_unique<Handle>())
{
    openForWriting(settings, commonFormat, interleaved);
}

// Defined here because destroying the handle needs the full definition of Handle.
AVAudioFile::~AVAudioFile() = default;

// Judges the name alone: the file need not exist and is not opened. It shares its table with
// openForWriting, so the two agree when the settings name no file type.
bool AVAudioFile::namesPCMContainer(const URL &url)
{
    return containerFor(extensionOf(url)).has_value();
}

void AVAudioFile::openForReading(AVAudioCommonFormat commonFormat, bool interleaved)
{
    std::error_code error;
    // The overload with an error code returns false instead of throwing, so a missing path, a
    // directory and a failed lookup all end in the same NSError.
    if (!std::filesystem::is_regular_file(url_, error)) {
        throw fileError(kAudioFileFileNotFoundError, "no audio file at " + url_.string());
    }
    const std::string ext = extensionOf(url_);
    // The extension decides, not the contents. Names outside this list, unknown ones included, are
    // left for SoundFile to accept or refuse.
    if (ext == "m4a" || ext == "mp4" || ext == "m4v" || ext == "mov" || ext == "aac" || ext == "mpg") {
        openCompressed(commonFormat, interleaved);
        return;
    }
    SF_INFO info{};
    std::string unread;
    handle_->reading = sp::SoundFile::open(url_.c_str(), info, unread);
    if (!handle_->reading) {
        throw fileError(kAudioFileInvalidFileError, "cannot read " + url_.string() + ": " + unread);
    }
    const double rate = info.samplerate;
    // The file format describes what is stored, the processing format what the buffers hold. A
    // 24-bit WAV opened with the defaults has interleaved Int32 as the first and non-interleaved
    // Float32 as the second.
    fileFormat_ = formatOrThrow(commonFormatOf(info.format & SF_FORMAT_SUBMASK), rate, info.channels, true);
    processingFormat_ = formatOrThrow(commonFormat, rate, info.channels, interleaved);
    // Taken from the header. read() never asks for frames beyond it and treats any shortfall
    // before it as damage.
    length_ = info.frames;
}

void AVAudioFile::openCompressed(AVAudioCommonFormat commonFormat, bool interleaved)
{
    // read() copies the decoded floats without converting them, so no other sample type can be
    // offered.
    if (commonFormat != AVAudioCommonFormat::pcmFormatFloat32) {
        throw fileError(kAudioFileUnsupportedDataFormatError, "compressed files read as 32-bit floats only");
    }
    auto decoder = MediaDecoder::open(url_);
    const std::uint32_t channels = decoder->channels();
    std::vector<float> samples;
    std::vector<float> chunk(4096 * std::size_t(channels));
    // A read of zero frames ends the loop. The last chunk is usually only partly filled, so just
    // the frames reported are appended. Memory grows with duration: a minute of 48 kHz stereo
    // takes 60 * 48000 * 2 * 4 = 23,040,000 bytes.
    while (const std::size_t frames = decoder->read(chunk.data(), 4096)) {
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(frames * channels));
    }
    fileFormat_ = formatOrThrow(AVAudioCommonFormat::pcmFormatFloat32, decoder->sampleRate(), channels, true);
    processingFormat_ = formatOrThrow(commonFormat, decoder->sampleRate(), channels, interleaved);
    // Counts frames, not samples: 10000 stereo samples make 5000 frames. formatOrThrow has refused
    // zero channels by now, so the division is defined.
    length_ = AVAudioFramePosition(samples.size() / channels);
    handle_->decoded = std::move(samples);
}

void AVAudioFile::openForWriting(const AVAudioSettings &settings, AVAudioCommonFormat commonFormat,
                                 bool interleaved)
{
    writing_ = true;
    const std::string extension = extensionOf(url_);
    // AAC needs both the format ID and a matching extension. AAC settings with a name such as
    // "take.wav" fall through to the PCM path, which accepts the container and then refuses the
    // format.
    if (auto id = settingNumber(settings, AVFormatIDKey);
        id && *id == double(kAudioFormatMPEG4AAC) && (extension == "m4a" || extension == "mp4")) {
        openEncoder(settings, commonFormat, interleaved);
        return;
    }
    const auto fileType = settingNumber(settings, AVAudioFileTypeKey);
    // A file type in the settings wins over the extension, so a CAF type with a ".wav" name writes
    // CAF. An unknown type is an error and does not fall back to the extension.
    const auto container = fileType ? containerOfType(*fileType) : containerFor(extension);
    if (!container) {
        throw fileError(kAudioFileUnsupportedFileTypeError,
                        fileType ? "no audio container of file type " + std::to_string(std::int64_t(*fileType))
                                 : "no audio container for " + url_.filename().string());
    }
    // A missing format ID counts as linear PCM.
    if (auto id = settingNumber(settings, AVFormatIDKey); id && *id != double(kAudioFormatLinearPCM)) {
        throw fileError(kAudioFileUnsupportedDataFormatError, "only linear PCM can be written");
    }
    const auto rate = settingNumber(settings, AVSampleRateKey);
    const auto channels = settingNumber(settings, AVNumberOfChannelsKey);
    // A fractional count such as 2.5 would otherwise be cut to 2 by the casts below. The range of
    // the count is left to formatOrThrow.
    if (!rate || !channels || *channels != std::floor(*channels)) {
        throw fileError(kAudioFileUnsupportedDataFormatError,
                        "settings need a sample rate and a channel count");
    }
    // The defaults are 16 bits and integer, so a sample rate and a channel count are enough to
    // write a PCM file.
    const int bits = static_cast<int>(settingNumber(settings, AVLinearPCMBitDepthKey).value_or(16.0));
    const bool isFloat = settingNumber(settings, AVLinearPCMIsFloatKey).value_or(0.0) != 0.0;
    const bool nonInterleaved = settingNumber(settings, AVLinearPCMIsNonInterleaved).value_or(0.0) != 0.0;

    int subtype = 0;
    AVAudioCommonFormat stored = AVAudioCommonFormat::pcmFormatFloat32;
    if (isFloat && bits == 32) {
        subtype = SF_FORMAT_FLOAT;
    } else if (isFloat && bits == 64) {
        subtype = SF_FORMAT_DOUBLE;
    } else if (!isFloat && bits == 8) {
        // WAV stores 8-bit samples unsigned, the other two containers signed.
        subtype = *container == SF_FORMAT_WAV ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
    } else if (!isFloat && bits == 16) {
        subtype = SF_FORMAT_PCM_16;
    } else if (!isFloat && bits == 24) {
        subtype = SF_FORMAT_PCM_24;
    } else if (!isFloat && bits == 32) {
        subtype = SF_FORMAT_PCM_32;
    } else {
        throw fileError(kAudioFileUnsupportedDataFormatError,
                        "unsupported bit depth " + std::to_string(bits) + (isFloat ? " (float)" : ""));
    }
    stored = commonFormatOf(subtype);
    // The non-interleaved setting shapes only the format reported for the file; the frames handed
    // to libsndfile are interleaved either way.
    fileFormat_ = formatOrThrow(stored, *rate, static_cast<std::int64_t>(*channels), !nonInterleaved);
    processingFormat_ = formatOrThrow(commonFormat, *rate, static_cast<std::int64_t>(*channels), interleaved);
    // SF_INFO keeps the rate in an int: 44100.5 would be cut to 44100, and a rate above the limit
    // would not fit.
    if (*rate != std::floor(*rate) || *rate > 2147483647.0) {
        throw fileError(kAudioFileUnsupportedDataFormatError, "the sample rate must be a whole number of Hz");
    }

    SF_INFO info{};
    // Both casts fit: the rate was bounded just above, and formatOrThrow limited the channel
    // count.
    info.samplerate = static_cast<int>(*rate);
    info.channels = static_cast<int>(*channels);
    // A WAV file's sizes are 32-bit: it is written as RF64, which libsndfile turns back into
    // plain WAV on every header update while the file is under 4 GB.
    info.format = (*container == SF_FORMAT_WAV ? SF_FORMAT_RF64 : *container) | subtype;
    // CAF holds either byte order and says which; the settings choose it when they name one.
    if (const auto bigEndian = settingNumber(settings, AVLinearPCMIsBigEndianKey); bigEndian && *container == SF_FORMAT_CAF) {
        // With no byte order in the settings, the container's default stays in place.
        info.format |= *bigEndian != 0.0 ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE;
    }
    if (!sf_format_check(&info)) {
        throw fileError(kAudioFileUnsupportedDataFormatError, "the container cannot hold these samples");
    }
    // Opening for writing empties an existing file, so the settings are checked before this point:
    // a refused request leaves the old file as it was.
    handle_->file = sf_open(url_.c_str(), SFM_WRITE, &info);
    if (!handle_->file) {
        throw fileError(kAudioFileUnspecifiedError,
                        "cannot create " + url_.string() + ": " + sf_strerror(nullptr));
    }
    // libsndfile accepts this command only before any audio has been written, so it has to come
    // right after the open.
    if (*container == SF_FORMAT_WAV) {
        sf_command(handle_->file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    }
    // The header is rewritten after each write, so the file on disk describes the frames written
    // so far even before it is closed.
    sf_command(handle_->file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    // Samples outside the range are held at the limit when converted to integers, instead of
    // wrapping to the opposite sign: a float of 1.5 is stored in 16 bits as 32767.
    sf_command(handle_->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

void AVAudioFile::openEncoder(const AVAudioSettings &settings, AVAudioCommonFormat commonFormat,
                              bool interleaved)
{
    if (commonFormat != AVAudioCommonFormat::pcmFormatFloat32) {
        throw fileError(kAudioFileUnsupportedDataFormatError, "AAC is written from 32-bit float samples");
    }
    // The caller lets only "m4a" and "mp4" through, so whatever is not "mp4" here is "m4a".
    handle_->encoder = Media::Encoder::make(
        url_, extensionOf(url_) == "mp4" ? AVFileTypeMPEG4 : AVFileTypeAppleM4A, settings);
    const auto rate = *settingNumber(settings, AVSampleRateKey);
    const auto channels = static_cast<std::int64_t>(*settingNumber(settings, AVNumberOfChannelsKey));
    // AAC has no PCM sample type to report, so the file format names the floats that the encoder
    // is fed.
    fileFormat_ = formatOrThrow(AVAudioCommonFormat::pcmFormatFloat32, rate, channels, true);
    processingFormat_ = formatOrThrow(commonFormat, rate, channels, interleaved);
}

AVAudioFramePosition AVAudioFile::length() const noexcept
{
    // While writing, position_ only moves forward by the frames written, so it doubles as the
    // length so far. length_ is set only by the reading paths.
    return writing_ ? position_ : length_;
}

void AVAudioFile::setFramePosition(AVAudioFramePosition position)
{
    if (writing_) {
        throw fileError(kAudioFileNotOpenError, "a file being written cannot move its position");
    }
    // Out-of-range positions are moved to the nearest end instead of being refused: in a file of
    // 1000 frames, -5 becomes 0 and 1500 becomes 1000. The end itself is valid, and a read there
    // yields no frames.
    position = std::clamp<AVAudioFramePosition>(position, 0, length_);
    // Decoded samples have no reader to move: read() computes its start from position_ alone.
    if (handle_->decoded) {
        position_ = position;
        return;
    }
    if (!handle_->reading->seek(position)) {
        const std::string failure = handle_->reading->failure();
        throw fileError(kAudioFileUnspecifiedError,
                        "cannot seek: " + (failure.empty() ? std::string("the file ends early") : failure));
    }
    // Reached only after the seek succeeded, so a failed one leaves the reported position
    // unchanged.
    position_ = position;
}

void AVAudioFile::read(AVAudioPCMBuffer &buffer)
{
    read(buffer, buffer.frameCapacity());
}

void AVAudioFile::read(AVAudioPCMBuffer &buffer, AVAudioFrameCount frames)
{
    if (writing_) {
        throw fileError(kAudioFileNotOpenError, "the file is open for writing");
    }
    // Samples are copied straight into the buffer's memory as the processing type, so a buffer of
    // another type or layout would be filled wrongly.
    if (buffer.format() != processingFormat_) {
        throw fileError(kAudio_ParamError, "the buffer's format is not the file's processing format");
    }
    // The smallest of the request, the buffer's room and what is left. Asking for 4096 frames with
    // a capacity of 1024 at position 9500 of 10000 gives 500. At the end it is 0, and the caller
    // sees an empty buffer, not an error.
    const sf_count_t wanted = std::min<sf_count_t>(std::min(frames, buffer.frameCapacity()),
                                                   std::max<sf_count_t>(length_ - position_, 0));
    sf_count_t done = 0;
    if (wanted > 0 && handle_->decoded) {
        const std::uint32_t channels = processingFormat_.channelCount();
        // Stays within the block, because length_ was computed from the size of these samples.
        const float *from = handle_->decoded->data() + std::size_t(position_) * channels;
        for (sf_count_t i = 0; i < wanted; ++i) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                const float sample = from[std::size_t(i) * channels + c];
                if (processingFormat_.isInterleaved()) {
                    channel<float>(buffer, 0)[std::size_t(i) * channels + c] = sample;
                } else {
                    channel<float>(buffer, c)[i] = sample;
                }
            }
        }
        position_ += wanted;
        buffer.setFrameLength(static_cast<AVAudioFrameCount>(wanted));
        return;
    }
    if (wanted > 0) {
        done = bySampleType(processingFormat_.commonFormat(), [&](auto sample) {
            return readInto<decltype(sample)>(*handle_->reading, buffer, wanted);
        });
        // Counts the frames the reader has passed even if the read is about to fail. A negative
        // result must not move the position back.
        position_ += std::max<sf_count_t>(done, 0);
        // The frames were promised by the header: fewer means the file was cut or damaged.
        if (done < wanted) {
            // Emptied before the throw, so a caller that catches the error does not find a partial
            // block marked as valid.
            buffer.setFrameLength(0);
            const std::string failure = handle_->reading->failure();
            throw fileError(kAudioFileInvalidFileError,
                            "cannot read " + url_.filename().string() + ": " +
                                (failure.empty() ? "the file ends early" : failure));
        }
    }
    buffer.setFrameLength(static_cast<AVAudioFrameCount>(done));
}

void AVAudioFile::write(const AVAudioPCMBuffer &buffer)
{
    if (!writing_) {
        throw fileError(kAudioFileNotOpenError, "the file is open for reading");
    }
    if (buffer.format() != processingFormat_) {
        throw fileError(kAudio_ParamError, "the buffer's format is not the file's processing format");
    }
    const sf_count_t frames = buffer.frameLength();
    // An empty buffer is accepted and does nothing.
    if (frames == 0) {
        return;
    }
    if (handle_->encoder) {
        const std::uint32_t channels = processingFormat_.channelCount();
        std::vector<float> interleavedFrames(std::size_t(frames) * channels);
        // The encoder takes interleaved frames. Stepping by the buffer's stride lets one loop
        // gather them from either buffer layout.
        const std::size_t stride = buffer.stride();
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float *samples = buffer.floatChannelData()[c];
            for (sf_count_t i = 0; i < frames; ++i) {
                interleavedFrames[std::size_t(i) * channels + c] = samples[std::size_t(i) * stride];
            }
        }
        handle_->encoder->write(interleavedFrames.data(), std::size_t(frames), processingFormat_.sampleRate(),
                                channels);
        // Runs only if the encoder did not throw, so refused frames are not counted in the length.
        position_ += frames;
        return;
    }
    const sf_count_t done = bySampleType(processingFormat_.commonFormat(), [&](auto sample) {
        return writeFrom<decltype(sample)>(handle_->file, buffer, frames);
    });
    // Done before the check, so that length() includes the frames that reached the file even when
    // the write stopped partway and throws.
    position_ += std::max<sf_count_t>(done, 0);
    if (done != frames) {
        throw fileError(kAudioFileUnspecifiedError,
                        std::string("writing failed: ") + sf_strerror(handle_->file));
    }
}
