/*
 * Turns interleaved float audio into files, and copies ranges of AAC packets without re-encoding.
 * The factory checks the settings and picks a libsndfile or an FFmpeg encoder. Writing maps
 * channels, then resamples, then passes the result to the chosen encoder; finishing drains the
 * resampler before the encoder closes its file, so it must come once, after the last write.
 * Failures are thrown as NSError, and the encoders free their handles on destruction if the file
 * was never finished. The packet copy stands apart and shares only the FFmpeg loading check and
 * the error helpers.
 */
#include "Platform/AVFoundation/MediaEncoder.hpp"

#include "Platform/AudioToolbox/AudioStreamBasicDescription.hpp"

#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/MediaConversion.hpp"
#include "Platform/Foundation/NSError.hpp"

#include <sndfile.h>

#include "Platform/AudioToolbox/FFmpegLibrary.hpp"

#include <algorithm>
#include <cmath>

namespace Media {

namespace {

// The file types, by their names (the asset header cannot meet FFmpeg's own media type).
const std::string AVFileTypeWAVE = "AVFileTypeWAVE";
const std::string AVFileTypeAIFF = "AVFileTypeAIFF";
const std::string AVFileTypeCoreAudioFormat = "AVFileTypeCoreAudioFormat";
const std::string AVFileTypeAppleM4A = "AVFileTypeAppleM4A";
const std::string AVFileTypeMPEG4 = "AVFileTypeMPEG4";

NSError encoderError(OSStatus status, const std::string &message)
{
    return NSError(NSOSStatusErrorDomain, status, {{NSLocalizedDescriptionKey, message}});
}

// FFmpeg is loaded at run time, so this must pass before another of its functions is called. PCM
// files do not need it.
void requireFFmpeg()
{
    if (!ffmpeg().library.loaded()) {
        throw encoderError(kAudioFileUnspecifiedError, "cannot encode AAC: " + ffmpeg().library.error());
    }
}

class PCMEncoder final : public Encoder {
  public:
    PCMEncoder(const std::filesystem::path &url, const std::string &fileType, const AVAudioSettings &settings,
               double rate, std::uint32_t channels)
        : Encoder(rate, channels)
    {
        // WAV is the fallback here because make() has already refused types other than WAV, AIFF
        // and CAF.
        int container = SF_FORMAT_WAV;
        if (fileType == AVFileTypeAIFF) {
            container = SF_FORMAT_AIFF;
        } else if (fileType == AVFileTypeCoreAudioFormat) {
            container = SF_FORMAT_CAF;
        }
        const int bits = int(settingNumber(settings, AVLinearPCMBitDepthKey).value_or(16.0));
        const bool isFloat = settingNumber(settings, AVLinearPCMIsFloatKey).value_or(0.0) != 0.0;
        const bool bigEndian = settingNumber(settings, AVLinearPCMIsBigEndianKey).value_or(0.0) != 0.0;
        // Zero stands for a depth with no matching sample format, such as 16-bit float or 20-bit
        // integer; the check below refuses it.
        int subtype = 0;
        if (isFloat) {
            subtype = bits == 32 ? SF_FORMAT_FLOAT : bits == 64 ? SF_FORMAT_DOUBLE : 0;
        } else {
            switch (bits) {
            // 8-bit samples are unsigned in WAV but signed in AIFF and CAF.
            case 8: subtype = container == SF_FORMAT_WAV ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8; break;
            case 16: subtype = SF_FORMAT_PCM_16; break;
            case 24: subtype = SF_FORMAT_PCM_24; break;
            case 32: subtype = SF_FORMAT_PCM_32; break;
            default: break;
            }
        }
        // SF_ENDIAN_FILE leaves the byte order to the container. AIFF is big-endian by nature, so
        // it needs an explicit order only for little-endian samples, which is also what it gets
        // when the settings name no order.
        int endian = SF_ENDIAN_FILE;
        if (container == SF_FORMAT_CAF) {
            endian = bigEndian ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE;
        } else if (container == SF_FORMAT_AIFF && !bigEndian) {
            endian = SF_ENDIAN_LITTLE;
        }
        SF_INFO info{};
        info.samplerate = int(rate);
        info.channels = int(channels);
        info.format = container | subtype | endian;
        // Comparing the truncated rate with the original refuses fractional rates: 44100.5 becomes
        // 44100 and no longer matches. sf_format_check then judges the combination of container,
        // sample format, byte order and channels.
        if (subtype == 0 || info.samplerate != rate || !sf_format_check(&info)) {
            throw encoderError(kAudioFileUnsupportedDataFormatError, "the file type cannot hold these samples");
        }
        file_ = sf_open(url.c_str(), SFM_WRITE, &info);
        if (!file_) {
            throw encoderError(kAudioFileUnspecifiedError, "cannot create " + url.string() + ": " + sf_strerror(nullptr));
        }
        // Floats beyond ±1.0 are clamped when converted to integers; without this they could wrap
        // around to the opposite sign.
        sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    // Closes the file only when close() did not run, for example after a failed write.
    ~PCMEncoder() override
    {
        if (file_) {
            sf_close(file_);
        }
    }

  private:
    void encode(const float *interleaved, std::size_t frames) override
    {
        if (sf_writef_float(file_, interleaved, sf_count_t(frames)) != sf_count_t(frames)) {
            throw encoderError(kAudioFileUnspecifiedError, std::string("cannot write: ") + sf_strerror(file_));
        }
    }
    void close() override
    {
        const int result = sf_close(file_);
        // Cleared before the throw, so the destructor cannot close the same handle a second time.
        file_ = nullptr;
        if (result != 0) {
            throw encoderError(kAudioFileUnspecifiedError, "cannot complete the file");
        }
    }

    SNDFILE *file_ = nullptr;
};

std::string averror(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(code, text, sizeof text);
    return text;
}

// Cuts the incoming audio into frames of the codec's size, encodes them and muxes the packets.
// Samples that do not fill a frame wait in pending_ until more arrive or the file is closed.
class AACEncoder final : public Encoder {
  public:
    AACEncoder(const std::filesystem::path &url, const char *muxer, double rate, std::uint32_t channels,
               std::int64_t bitRate)
        : Encoder(rate, channels)
    {
        requireFFmpeg();
        ffmpeg().av_log_set_level(AV_LOG_QUIET);
        // A destructor does not run for an object whose constructor throws, so the handles made so
        // far are released here before throwing.
        const auto check = [&](int result, const char *what) {
            if (result < 0) {
                release();
                throw encoderError(kAudioFileUnspecifiedError, std::string(what) + ": " + averror(result));
            }
        };
        check(ffmpeg().avformat_alloc_output_context2(&format_, nullptr, muxer, url.c_str()), "cannot make the container");
        const AVCodec *codec = ffmpeg().avcodec_find_encoder_by_name("aac");
        if (!codec) {
            // The error code is negative, so check() always throws here and codec is not null
            // further down.
            check(AVERROR_ENCODER_NOT_FOUND, "no AAC encoder");
        }
        stream_ = ffmpeg().avformat_new_stream(format_, nullptr);
        codec_ = ffmpeg().avcodec_alloc_context3(codec);
        if (!stream_ || !codec_) {
            check(AVERROR(ENOMEM), "cannot make the stream");
        }
        // Planar float means one buffer per channel, which is why sendFrame() separates the
        // interleaved samples.
        codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec_->sample_rate = int(rate);
        ffmpeg().av_channel_layout_default(&codec_->ch_layout, int(channels));
        codec_->bit_rate = bitRate;
        // One tick is one sample frame, so timestamps can simply count frames.
        codec_->time_base = AVRational{1, int(rate)};
        // Such containers keep the codec's configuration in the file header instead of in the
        // packets. The flag must be set before the codec is opened.
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
            codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        check(ffmpeg().avcodec_open2(codec_, codec, nullptr), "cannot open the AAC encoder");
        // Must follow avcodec_open2, which fills in the frame size and configuration data copied
        // here.
        check(ffmpeg().avcodec_parameters_from_context(stream_->codecpar, codec_), "cannot describe the stream");
        // Only a suggestion: avformat_write_header may choose another time base, so send()
        // rescales each packet.
        stream_->time_base = codec_->time_base;
        check(ffmpeg().avio_open(&format_->pb, url.c_str(), AVIO_FLAG_WRITE), "cannot create the file");
        check(ffmpeg().avformat_write_header(format_, nullptr), "cannot write the header");
        frame_ = ffmpeg().av_frame_alloc();
        packet_ = ffmpeg().av_packet_alloc();
        frameSize_ = codec_->frame_size > 0 ? std::size_t(codec_->frame_size) : 1024;
    }
    ~AACEncoder() override { release(); }

  private:
    void encode(const float *interleaved, std::size_t frames) override
    {
        // With 1024-frame blocks in stereo, 1500 frames add 3000 floats; one block of 2048 is sent
        // and 952 floats, or 476 frames, stay for the next call.
        pending_.insert(pending_.end(), interleaved, interleaved + frames * channels_);
        while (pending_.size() >= frameSize_ * channels_) {
            sendFrame(frameSize_);
        }
    }

    void close() override
    {
        // The order matters: the short remainder goes first, since only the last frame may be
        // shorter than the codec's size, then the null frame drains the codec, and only then can
        // the trailer be written.
        if (!pending_.empty()) {
            sendFrame(pending_.size() / channels_);
        }
        send(nullptr);
        const int result = ffmpeg().av_write_trailer(format_);
        // Also sets pb to null, so release() does not close the file again.
        ffmpeg().avio_closep(&format_->pb);
        if (result < 0) {
            throw encoderError(kAudioFileUnspecifiedError, "cannot complete the file: " + averror(result));
        }
    }

    void sendFrame(std::size_t frames)
    {
        // The codec may still hold a reference to the previous buffer, so the frame drops its own
        // and gets a new one below instead of overwriting it.
        ffmpeg().av_frame_unref(frame_);
        frame_->nb_samples = int(frames);
        frame_->format = AV_SAMPLE_FMT_FLTP;
        frame_->sample_rate = codec_->sample_rate;
        ffmpeg().av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
        if (ffmpeg().av_frame_get_buffer(frame_, 0) < 0) {
            throw encoderError(kAudioFileUnspecifiedError, "out of memory");
        }
        for (std::uint32_t c = 0; c < channels_; ++c) {
            auto *plane = reinterpret_cast<float *>(frame_->extended_data[c]);
            for (std::size_t i = 0; i < frames; ++i) {
                plane[i] = pending_[i * channels_ + c];
            }
        }
        // Timestamps are running frame counts: full blocks of 1024 start at 0, 1024, 2048 and so
        // on.
        frame_->pts = pts_;
        pts_ += std::int64_t(frames);
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(frames * channels_));
        send(frame_);
    }

    // Gives the codec one frame, or null to drain it, then writes out the packets that are ready.
    // One frame may yield none or several, because the encoder works with a delay.
    void send(AVFrame *frame)
    {
        int result = ffmpeg().avcodec_send_frame(codec_, frame);
        if (result < 0) {
            throw encoderError(kAudioFileUnspecifiedError, "cannot encode: " + averror(result));
        }
        while ((result = ffmpeg().avcodec_receive_packet(codec_, packet_)) == 0) {
            ffmpeg().av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            result = ffmpeg().av_interleaved_write_frame(format_, packet_);
            if (result < 0) {
                throw encoderError(kAudioFileUnspecifiedError, "cannot write: " + averror(result));
            }
        }
        // EAGAIN means the codec wants more input and EOF that it is fully drained; both end the
        // loop normally.
        if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
            throw encoderError(kAudioFileUnspecifiedError, "cannot encode: " + averror(result));
        }
    }

    // Works on a partly built encoder too: FFmpeg's free functions accept handles that are still
    // null and reset them, and the container is tested first.
    void release()
    {
        ffmpeg().av_frame_free(&frame_);
        ffmpeg().av_packet_free(&packet_);
        ffmpeg().avcodec_free_context(&codec_);
        if (format_) {
            if (format_->pb) {
                ffmpeg().avio_closep(&format_->pb);
            }
            ffmpeg().avformat_free_context(format_);
            format_ = nullptr;
        }
    }

    AVFormatContext *format_ = nullptr;
    // Owned by format_ and freed with it.
    AVStream *stream_ = nullptr;
    AVCodecContext *codec_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVPacket *packet_ = nullptr;
    std::size_t frameSize_ = 1024;
    std::int64_t pts_ = 0;
    // Interleaved samples not yet encoded; less than one codec frame once encode() returns.
    std::vector<float> pending_;
};

} // namespace

std::unique_ptr<Encoder> Encoder::make(const std::filesystem::path &url, const std::string &fileType,
                                       const AVAudioSettings &settings)
{
    const auto rate = settingNumber(settings, AVSampleRateKey);
    const auto channels = settingNumber(settings, AVNumberOfChannelsKey);
    // The negated comparisons also refuse NaN, for which each comparison is false. The upper limit
    // keeps the rate within int, to which both encoders convert it.
    if (!rate || !channels || !(*rate > 0.0) || *rate > 2147483647.0 || !(*channels >= 1.0) || *channels > 16.0 ||
        *channels != std::floor(*channels)) {
        throw encoderError(kAudioFileUnsupportedDataFormatError, "the settings need a sample rate and 1 to 16 channels");
    }
    // Settings without a format mean linear PCM, so an M4A or MP4 file must name AAC explicitly.
    const auto formatID = settingNumber(settings, AVFormatIDKey).value_or(double(kAudioFormatLinearPCM));
    if (fileType == AVFileTypeAppleM4A || fileType == AVFileTypeMPEG4) {
        if (formatID != double(kAudioFormatMPEG4AAC)) {
            throw encoderError(kAudioFileUnsupportedDataFormatError, "M4A and MP4 files hold AAC");
        }
        const char *muxer = fileType == AVFileTypeMPEG4 ? "mp4" : "ipod";
        return std::make_unique<AACEncoder>(url, muxer, *rate, std::uint32_t(*channels),
                                            std::int64_t(settingNumber(settings, AVEncoderBitRateKey).value_or(128'000.0)));
    }
    if (fileType != AVFileTypeWAVE && fileType != AVFileTypeAIFF && fileType != AVFileTypeCoreAudioFormat) {
        throw encoderError(kAudioFileUnsupportedFileTypeError, "cannot write files of type " + fileType);
    }
    if (formatID != double(kAudioFormatLinearPCM)) {
        throw encoderError(kAudioFileUnsupportedDataFormatError, "this file type holds linear PCM");
    }
    return std::make_unique<PCMEncoder>(url, fileType, settings, *rate, std::uint32_t(*channels));
}

Encoder::Encoder(double rate, std::uint32_t channels) : rate_(rate), channels_(channels) {}

Encoder::~Encoder() = default;

// The source's channel count may differ between calls, since the mapping is done afresh each time.
// The sample rate must stay that of the first call, which sets up the resampler.
void Encoder::write(const float *interleaved, std::size_t frames, double sampleRate, std::uint32_t channels)
{
    if (!resampler_) {
        resampler_ = std::make_unique<Resampler>(sampleRate, rate_, channels_);
    }
    // Channels are mapped before resampling, so the resampler works in the output's channel count
    // from start to end.
    mapped_.resize(frames * channels_);
    mapChannels(interleaved, channels, mapped_.data(), channels_, frames);
    if (resampler_->isIdentity()) {
        encode(mapped_.data(), frames);
        return;
    }
    converted_.clear();
    resampler_->push(mapped_.data(), frames, false, converted_);
    encode(converted_.data(), converted_.size() / channels_);
}

void Encoder::finish()
{
    // The resampler can hold back samples while it waits for more input; this last push gets them
    // out before the file closes. If nothing was written there is no resampler, and the file is
    // just closed.
    if (resampler_ && !resampler_->isIdentity()) {
        converted_.clear();
        resampler_->push(nullptr, 0, true, converted_);
        encode(converted_.data(), converted_.size() / channels_);
    }
    close();
}

// Selects whole packets by their start time, so the cut falls on packet boundaries and not exactly
// on the given frames.
void copyAACPackets(const std::filesystem::path &from, const std::filesystem::path &to, std::int64_t start,
                    std::int64_t end)
{
    requireFFmpeg();
    ffmpeg().av_log_set_level(AV_LOG_QUIET);
    AVFormatContext *input = nullptr;
    AVFormatContext *output = nullptr;
    AVPacket *packet = ffmpeg().av_packet_alloc();
    // The handles here are raw pointers, so this runs both on success and before check() throws.
    const auto cleanUp = [&] {
        ffmpeg().av_packet_free(&packet);
        if (input) {
            ffmpeg().avformat_close_input(&input);
        }
        if (output) {
            if (output->pb) {
                ffmpeg().avio_closep(&output->pb);
            }
            ffmpeg().avformat_free_context(output);
        }
    };
    const auto check = [&](int result, const char *what) {
        if (result < 0) {
            cleanUp();
            throw encoderError(kAudioFileUnspecifiedError, std::string(what) + ": " + averror(result));
        }
    };
    check(ffmpeg().avformat_open_input(&input, from.c_str(), nullptr, nullptr), "cannot read the source");
    check(ffmpeg().avformat_find_stream_info(input, nullptr), "cannot read the source");
    // Returns a stream index or a negative error, so the same check serves both.
    const int index = ffmpeg().av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    check(index, "no audio in the source");
    const AVStream *source = input->streams[index];
    if (source->codecpar->codec_id != AV_CODEC_ID_AAC) {
        check(AVERROR_INVALIDDATA, "the source is not AAC");
    }
    check(ffmpeg().avformat_alloc_output_context2(&output, nullptr, "ipod", to.c_str()), "cannot make the container");
    AVStream *stream = ffmpeg().avformat_new_stream(output, nullptr);
    if (!stream) {
        check(AVERROR(ENOMEM), "cannot make the stream");
    }
    check(ffmpeg().avcodec_parameters_copy(stream->codecpar, source->codecpar), "cannot describe the stream");
    // The tag belongs to the source's container; zero lets the new muxer choose its own.
    stream->codecpar->codec_tag = 0;
    const AVRational frames{1, source->codecpar->sample_rate};
    stream->time_base = frames;
    check(ffmpeg().avio_open(&output->pb, to.c_str(), AVIO_FLAG_WRITE), "cannot create the file");
    check(ffmpeg().avformat_write_header(output, nullptr), "cannot write the header");
    std::int64_t first = -1;
    while (ffmpeg().av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == index && packet->pts != AV_NOPTS_VALUE) {
            // Positions are compared in sample frames. With 1024-frame packets, start 2000 and end
            // 5000, those at 2048, 3072 and 4096 are kept; 1024 is too early and 5120 too late.
            const std::int64_t at = ffmpeg().av_rescale_q(packet->pts, source->time_base, frames);
            if (at >= start && at < end) {
                if (first < 0) {
                    first = at;
                }
                ffmpeg().av_packet_rescale_ts(packet, source->time_base, stream->time_base);
                // Shifts the copy to begin at zero: packets from 2048, 3072 and 4096 land at 0,
                // 1024 and 2048.
                packet->pts -= first;
                packet->dts -= first;
                packet->stream_index = stream->index;
                // The byte position refers to the source file; -1 marks it as unknown.
                packet->pos = -1;
                check(ffmpeg().av_interleaved_write_frame(output, packet), "cannot write");
            }
        }
        // Runs for skipped packets as well, whose data would otherwise leak on the next read.
        ffmpeg().av_packet_unref(packet);
    }
    check(ffmpeg().av_write_trailer(output), "cannot complete the file");
    cleanUp();
}

} // namespace Media
