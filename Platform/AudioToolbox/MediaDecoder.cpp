/*
 * Decodes sound files to interleaved float frames through one of two libraries, chosen from the
 * file's bytes or its extension. Opening checks that the file exists, picks the library and builds
 * the matching decoder, whose constructor also works out the stored format and length. After that,
 * reads move forward only, and skipping is done by reading and discarding. Failures to open or
 * decode are thrown as NSError with an OSStatus code, while probing answers the milder question of
 * which streams a file has and gives an empty result if it cannot be opened.
 */
#include "Platform/AudioToolbox/MediaDecoder.hpp"

#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/DSP/SoundFile.hpp"

#include <sndfile.h>

#include "Platform/AudioToolbox/FFmpegLibrary.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace {

NSError mediaError(OSStatus status, const std::string &message)
{
    return NSError(NSOSStatusErrorDomain, status, {{NSLocalizedDescriptionKey, message}});
}

// The extension in lower case without its dot: "Take.M4A" gives "m4a".
std::string extensionOf(const std::filesystem::path &path)
{
    std::string ext = path.extension().string();
    if (!ext.empty()) {
        ext.erase(0, 1);
    }
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

enum class Library { sndfile, ffmpeg, none };

/// The library a file goes to by its name; but a WAV, known by its bytes, goes where the walk
/// of its chunks hands the file library only its format and sound.
Library libraryFor(const std::filesystem::path &path)
{
    // Content comes before the name, so a WAVE file called "take.mp4" still goes to libsndfile.
    if (sp::isWaveFile(path.c_str())) {
        return Library::sndfile;
    }
    const std::string ext = extensionOf(path);
    static const char *const sndfileTypes[] = {"wav", "aif", "aiff", "aifc", "caf", "au", "snd", "mp3", ""};
    static const char *const ffmpegTypes[] = {"m4a", "mp4", "m4v", "mov", "aac", "mpg"};
    for (const char *type : sndfileTypes) {
        if (ext == type) {
            return Library::sndfile;
        }
    }
    for (const char *type : ffmpegTypes) {
        if (ext == type) {
            return Library::ffmpeg;
        }
    }
    return Library::none;
}

// MARK: - libsndfile

class SndfileDecoder final : public MediaDecoder {
  public:
    explicit SndfileDecoder(const std::filesystem::path &path)
    {
        SF_INFO info{};
        std::string unread;
        sound_ = sp::SoundFile::open(path.c_str(), info, unread);
        if (!sound_) {
            throw mediaError(kAudioFileInvalidFileError, "cannot read " + path.string() + ": " + unread);
        }
        frames_ = info.frames;
        const int major = info.format & SF_FORMAT_TYPEMASK;
        const int subtype = info.format & SF_FORMAT_SUBMASK;
        format_.mSampleRate = info.samplerate;
        format_.mChannelsPerFrame = std::uint32_t(info.channels);
        format_.mFramesPerPacket = 1;
        compressed_ = major == SF_FORMAT_MPEG;
        // Compressed sound has no fixed size per frame, so the constructor returns early and
        // leaves the depth, flags and byte counts untouched.
        if (compressed_) {
            format_.mFormatID = kAudioFormatMPEGLayer3;
            format_.mFramesPerPacket = 1152;
            return;
        }
        format_.mFormatID = kAudioFormatLinearPCM;
        // An encoding without a case below keeps 0 bits, which also makes its bytes per frame and
        // per packet 0.
        std::uint32_t bits = 0;
        std::uint32_t flags = kAudioFormatFlagIsPacked;
        switch (subtype) {
        // Eight-bit sound may be stored either way; the unsigned kind is marked by having neither
        // the signed nor the float flag.
        case SF_FORMAT_PCM_U8: bits = 8; break;
        case SF_FORMAT_PCM_S8: bits = 8; flags |= kAudioFormatFlagIsSignedInteger; break;
        case SF_FORMAT_PCM_16: bits = 16; flags |= kAudioFormatFlagIsSignedInteger; break;
        case SF_FORMAT_PCM_24: bits = 24; flags |= kAudioFormatFlagIsSignedInteger; break;
        case SF_FORMAT_PCM_32: bits = 32; flags |= kAudioFormatFlagIsSignedInteger; break;
        case SF_FORMAT_FLOAT: bits = 32; flags |= kAudioFormatFlagIsFloat; break;
        case SF_FORMAT_DOUBLE: bits = 64; flags |= kAudioFormatFlagIsFloat; break;
        default: break; // other encodings (µ-law, ADPCM …) report no depth
        }
        if (major == SF_FORMAT_AIFF) {
            flags |= kAudioFormatFlagIsBigEndian;
        }
        format_.mFormatFlags = flags;
        format_.mBitsPerChannel = bits;
        // One packet is one frame in linear PCM, so both sizes agree: 24-bit stereo gives 24 / 8 ×
        // 2 = 6 bytes.
        format_.mBytesPerFrame = format_.mBytesPerPacket = bits / 8 * format_.mChannelsPerFrame;
    }

    const AudioStreamBasicDescription &storedFormat() const override { return format_; }
    std::int64_t frameCount() const override { return frames_; }
    bool isCompressed() const override { return compressed_; }
    std::size_t read(float *interleaved, std::size_t frames) override
    {
        const sf_count_t done = sound_->read(interleaved, sf_count_t(frames));
        // Fewer frames than asked is the end, unless the file was cut or changed under us.
        if (done < sf_count_t(frames)) {
            if (const std::string failure = sound_->failure(); !failure.empty()) {
                throw mediaError(kAudioFileInvalidFileError, "cannot read: " + failure);
            }
        }
        return std::size_t(done);
    }

  private:
    std::unique_ptr<sp::SoundFile> sound_;
    AudioStreamBasicDescription format_;
    std::int64_t frames_ = -1;
    bool compressed_ = false;
};

// MARK: - FFmpeg

std::string averror(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(code, text, sizeof text);
    return text;
}

// Pulls sound through FFmpeg in three stages: packets from the container, frames from the codec,
// and interleaved floats in `pending_`, from which read() serves its caller. The object owns the
// four raw FFmpeg pointers, and release() frees them.
class FFmpegDecoder final : public MediaDecoder {
  public:
    explicit FFmpegDecoder(const std::filesystem::path &path)
    {
        // Must come before any other FFmpeg call, since the pointers are of use only once the
        // libraries are loaded. As the constructor throws here, release() does not run without
        // them.
        if (!ffmpeg().library.loaded()) {
            throw mediaError(kAudioFileUnsupportedFileTypeError,
                             "cannot read " + path.string() + ": " + ffmpeg().library.error());
        }
        // The level holds for the whole process; FFmpeg would otherwise print its messages to
        // standard error.
        ffmpeg().av_log_set_level(AV_LOG_QUIET);
        int result = ffmpeg().avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
        if (result < 0) {
            format_ = nullptr;
            throw mediaError(kAudioFileInvalidFileError, "cannot read " + path.string() + ": " + averror(result));
        }
        // A constructor that throws gets no destructor call, so from here on the catch block has
        // to free whatever was already allocated.
        try {
            if ((result = ffmpeg().avformat_find_stream_info(format_, nullptr)) < 0) {
                throw mediaError(kAudioFileInvalidFileError, "cannot read " + path.string() + ": " + averror(result));
            }
            const AVCodec *codec = nullptr;
            // The two -1 arguments ask for no particular stream and no related one, leaving the
            // choice to FFmpeg, which also returns the decoder for it.
            stream_ = ffmpeg().av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
            if (stream_ < 0 || !codec) {
                throw mediaError(kAudioFileUnsupportedDataFormatError, "no audio in " + path.string());
            }
            const AVStream *stream = format_->streams[stream_];
            codec_ = ffmpeg().avcodec_alloc_context3(codec);
            // The stream's parameters have to be in the context before it is opened, because the
            // decoder sets itself up from them.
            if (!codec_ || ffmpeg().avcodec_parameters_to_context(codec_, stream->codecpar) < 0 ||
                ffmpeg().avcodec_open2(codec_, codec, nullptr) < 0) {
                throw mediaError(kAudioFileUnsupportedDataFormatError, "cannot decode " + path.string());
            }
            packet_ = ffmpeg().av_packet_alloc();
            frame_ = ffmpeg().av_frame_alloc();
            const AVCodecParameters *parameters = stream->codecpar;
            stored_.mSampleRate = parameters->sample_rate;
            stored_.mChannelsPerFrame = std::uint32_t(parameters->ch_layout.nb_channels);
            stored_.mFormatID = parameters->codec_id == AV_CODEC_ID_AAC ? kAudioFormatMPEG4AAC : 0;
            // FFmpeg gives a frame size of 0 where it is unknown or varies, and 0 is passed on
            // with that meaning.
            stored_.mFramesPerPacket = parameters->frame_size > 0 ? std::uint32_t(parameters->frame_size) : 0;
            // An unset duration is a negative number in FFmpeg, so it fails this test and
            // `frames_` stays -1. Otherwise ticks become frames: 2500 ticks of 1/1000 s at 48000
            // Hz are 120000 frames.
            if (stream->duration > 0 && stream->time_base.den > 0) {
                frames_ = ffmpeg().av_rescale_q(stream->duration, stream->time_base, AVRational{1, parameters->sample_rate});
            }
            if (stored_.mSampleRate <= 0 || stored_.mChannelsPerFrame == 0) {
                throw mediaError(kAudioFileUnsupportedDataFormatError, "no audio format in " + path.string());
            }
        } catch (...) {
            release();
            throw;
        }
    }
    ~FFmpegDecoder() override { release(); }

    const AudioStreamBasicDescription &storedFormat() const override { return stored_; }
    std::int64_t frameCount() const override { return frames_; }
    bool isCompressed() const override { return true; }

    // Decoded frames rarely match the size asked for, so the rest is kept for the next call. With
    // 1024-frame blocks, a read of 1000 leaves 24; the next read of 1000 takes those 24, decodes
    // another block and takes 976 from it. A count below the one asked for means the end was
    // reached.
    std::size_t read(float *interleaved, std::size_t frames) override
    {
        const std::size_t channels = stored_.mChannelsPerFrame;
        std::size_t done = 0;
        while (done < frames) {
            if (pendingFrame_ < pendingCount_) {
                const std::size_t take = std::min(frames - done, pendingCount_ - pendingFrame_);
                std::memcpy(interleaved + done * channels, pending_.data() + pendingFrame_ * channels,
                            take * channels * sizeof(float));
                pendingFrame_ += take;
                done += take;
                continue;
            }
            if (!decodeMore()) {
                break;
            }
        }
        return done;
    }

  private:
    // Fills `pending_` with the next decoded frame; false at the end.
    bool decodeMore()
    {
        // The codec is asked for output first and is given a packet only when it answers EAGAIN.
        // One packet may yield several frames or none, so the loop goes on until a frame arrives
        // or the stream ends.
        for (;;) {
            const int received = ffmpeg().avcodec_receive_frame(codec_, frame_);
            if (received == 0) {
                takeFrame();
                ffmpeg().av_frame_unref(frame_);
                return true;
            }
            if (received == AVERROR_EOF) {
                return false;
            }
            if (received != AVERROR(EAGAIN)) {
                throw mediaError(kAudioFileInvalidFileError, "cannot decode: " + averror(received));
            }
            // After the drain has begun there is no more input to give, so a codec that still asks
            // for some counts as finished; going on would loop for ever.
            if (flushed_) {
                return false;
            }
            const int result = ffmpeg().av_read_frame(format_, packet_);
            // A null packet tells the codec that no input follows. It then gives out the frames it
            // was holding back, and after them AVERROR_EOF.
            if (result < 0) {
                ffmpeg().avcodec_send_packet(codec_, nullptr); // drain
                flushed_ = true;
                continue;
            }
            // Packets of other streams, such as video, are not decoded, but they are unreferenced
            // below like the rest, since `packet_` is reused for each read.
            if (packet_->stream_index == stream_) {
                const int sent = ffmpeg().avcodec_send_packet(codec_, packet_);
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    ffmpeg().av_packet_unref(packet_);
                    throw mediaError(kAudioFileInvalidFileError, "cannot decode: " + averror(sent));
                }
            }
            ffmpeg().av_packet_unref(packet_);
        }
    }

    // Converts one decoded frame, planar or packed, to interleaved floats with the channel count
    // found at opening. A frame without samples leaves nothing pending, and read() simply asks for
    // the next one, so it is not mistaken for the end.
    void takeFrame()
    {
        const std::size_t channels = stored_.mChannelsPerFrame;
        const std::size_t count = std::size_t(frame_->nb_samples);
        // Filling with zeros first keeps a channel silent if this frame has fewer than the stored
        // format; channels beyond that format are dropped.
        pending_.assign(count * channels, 0.0f);
        const auto sampleFormat = AVSampleFormat(frame_->format);
        const bool planar = ffmpeg().av_sample_fmt_is_planar(sampleFormat);
        const std::size_t frameChannels = std::min<std::size_t>(channels, std::size_t(frame_->ch_layout.nb_channels));
        for (std::size_t c = 0; c < frameChannels; ++c) {
            for (std::size_t i = 0; i < count; ++i) {
                // For the second channel (c = 1) of sample 3 in stereo, planar data is at index 3
                // of plane 1, and packed data at index 3 × 2 + 1 = 7 of plane 0. The step is the
                // frame's own channel count, which may differ from the stored one.
                const std::size_t index = planar ? i : i * std::size_t(frame_->ch_layout.nb_channels) + c;
                const std::uint8_t *data = frame_->extended_data[planar ? c : 0];
                // Planar formats are mapped to their packed twins, so sampleAt() needs one case
                // per sample type; the layout is already settled by `data` and `index`.
                pending_[i * channels + c] = sampleAt(ffmpeg().av_get_packed_sample_fmt(sampleFormat), data, index);
            }
        }
        pendingFrame_ = 0;
        pendingCount_ = count;
    }

    // Scales integers by their negative full scale, so results lie from -1 to just under 1: for 8
    // bits, 0 gives -1, 128 gives 0 and 255 gives about 0.992. Float samples pass unscaled and may
    // exceed that range.
    static float sampleAt(AVSampleFormat packed, const std::uint8_t *data, std::size_t index)
    {
        switch (packed) {
        case AV_SAMPLE_FMT_U8: return (float(data[index]) - 128.0f) / 128.0f;
        case AV_SAMPLE_FMT_S16: return float(reinterpret_cast<const std::int16_t *>(data)[index]) / 32768.0f;
        case AV_SAMPLE_FMT_S32: return float(double(reinterpret_cast<const std::int32_t *>(data)[index]) / 2147483648.0);
        case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float *>(data)[index];
        case AV_SAMPLE_FMT_DBL: return float(reinterpret_cast<const double *>(data)[index]);
        default: return 0.0f;
        }
    }

    // Serves both the destructor and a constructor that failed halfway. FFmpeg's free functions
    // accept pointers that are still null and reset the ones they free.
    void release()
    {
        ffmpeg().av_frame_free(&frame_);
        ffmpeg().av_packet_free(&packet_);
        ffmpeg().avcodec_free_context(&codec_);
        if (format_) {
            ffmpeg().avformat_close_input(&format_);
        }
    }

    AudioStreamBasicDescription stored_;
    AVFormatContext *format_ = nullptr;
    AVCodecContext *codec_ = nullptr;
    AVPacket *packet_ = nullptr;
    AVFrame *frame_ = nullptr;
    int stream_ = -1;
    // Stays -1 when the stream states no duration.
    std::int64_t frames_ = -1;
    // Set once the null packet is sent and not cleared again, so a decoder cannot be rewound.
    bool flushed_ = false;
    // Interleaved samples of the latest decoded frame. `pendingFrame_` is the next frame to hand
    // out and `pendingCount_` the number held, both in frames rather than samples; equal values
    // mean a new frame must be decoded.
    std::vector<float> pending_;
    std::size_t pendingFrame_ = 0;
    std::size_t pendingCount_ = 0;
};

} // namespace

std::unique_ptr<MediaDecoder> MediaDecoder::open(const std::filesystem::path &path)
{
    std::error_code error;
    // The overload with an error code does not throw, so a missing path, a folder and a path that
    // cannot be examined all end as "not found".
    if (!std::filesystem::is_regular_file(path, error)) {
        throw mediaError(kAudioFileFileNotFoundError, "no file at " + path.string());
    }
    switch (libraryFor(path)) {
    case Library::sndfile:
        return std::make_unique<SndfileDecoder>(path);
    case Library::ffmpeg:
        return std::make_unique<FFmpegDecoder>(path);
    case Library::none:
        break;
    }
    throw mediaError(kAudioFileUnsupportedFileTypeError,
                     "files of type \"" + extensionOf(path) + "\" cannot be read");
}

// An empty result means the file could not be opened by its library or has no library at all. No
// codec is opened for FFmpeg files, so a stream reported here may still fail to decode in open().
std::optional<MediaDecoder::Streams> MediaDecoder::probe(const std::filesystem::path &path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    switch (libraryFor(path)) {
    case Library::sndfile: {
        SF_INFO info{};
        std::string unread;
        // The opened file is a temporary and is closed again at once; only whether it opens
        // matters.
        if (!sp::SoundFile::open(path.c_str(), info, unread)) {
            return std::nullopt;
        }
        return Streams{true, false};
    }
    case Library::ffmpeg: {
        if (!ffmpeg().library.loaded()) {
            return std::nullopt;
        }
        ffmpeg().av_log_set_level(AV_LOG_QUIET);
        AVFormatContext *format = nullptr;
        if (ffmpeg().avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
            return std::nullopt;
        }
        Streams streams;
        // If the stream details cannot be had, the result is returned as constructed and the
        // container is still closed below.
        if (ffmpeg().avformat_find_stream_info(format, nullptr) >= 0) {
            for (unsigned i = 0; i < format->nb_streams; ++i) {
                const auto type = format->streams[i]->codecpar->codec_type;
                streams.audio = streams.audio || type == AVMEDIA_TYPE_AUDIO;
                streams.video = streams.video || type == AVMEDIA_TYPE_VIDEO;
            }
        }
        ffmpeg().avformat_close_input(&format);
        return streams;
    }
    case Library::none:
        break;
    }
    return std::nullopt;
}

// Moves forward by decoding into a scratch buffer, which works for both decoders through read().
// Skipping 10000 frames reads 4096, 4096 and 1808; a count of 0 or less reads nothing.
void MediaDecoder::skip(std::int64_t frames)
{
    std::vector<float> scratch(4096 * std::size_t(channels()));
    while (frames > 0) {
        const std::size_t got = read(scratch.data(), std::size_t(std::min<std::int64_t>(frames, 4096)));
        // The end came first; the skip stops there without an error, and later reads return 0.
        if (got == 0) {
            return;
        }
        frames -= std::int64_t(got);
    }
}
