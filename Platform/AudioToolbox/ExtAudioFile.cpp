/*
 * Reads and writes audio files in a sample format chosen by the client. A read decodes a stretch
 * of the file, maps it to the client's channels, resamples it when the rates differ and packs the
 * floats into the client's bytes; a write widens the client's samples and hands them to
 * libsndfile, which converts them to the stored format. A handle comes from opening or creating,
 * may then be given a client format, and ends with disposal. The calls also consult a
 * mutex-guarded state shared by the process, through which tests inject failures, count open
 * handles and see the read sizes asked for.
 */
#include "Platform/AudioToolbox/ExtAudioFile.hpp"

#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/MediaConversion.hpp"
#include "Platform/AudioToolbox/MediaDecoder.hpp"
#include "Platform/Foundation/NSError.hpp"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

namespace {

// MARK: - Packing linear PCM

bool isLinearInteger(const AudioStreamBasicDescription &f)
{
    return f.mFormatID == kAudioFormatLinearPCM && !(f.mFormatFlags & kAudioFormatFlagIsFloat);
}

// A packed, interleaved linear-PCM layout this stand-in can move samples in.
bool isPackable(const AudioStreamBasicDescription &f)
{
    if (f.mFormatID != kAudioFormatLinearPCM || f.mChannelsPerFrame == 0 ||
        (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) || f.mSampleRate <= 0.0 ||
        !std::isfinite(f.mSampleRate)) {
        return false;
    }
    const std::uint32_t bits = f.mBitsPerChannel;
    const bool depthOK = (f.mFormatFlags & kAudioFormatFlagIsFloat)
                             ? (bits == 32 || bits == 64)
                             : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    // The frame size must be exactly channels times sample bytes, without padding: 24-bit stereo
    // needs 2 * 24 / 8 = 6 bytes, and a description giving 8 is refused. The product is widened to
    // 64 bits so that a huge channel count cannot wrap into a match.
    return depthOK && std::uint64_t(f.mChannelsPerFrame) * bits / 8 == f.mBytesPerFrame;
}

// Writes the low bytes of the value, least significant first or last. For two bytes, 0x1234
// becomes 34 12 in little-endian order and 12 34 in big-endian order.
void storeInteger(std::uint8_t *out, std::int64_t value, std::uint32_t bytes, bool bigEndian)
{
    const auto bits = static_cast<std::uint64_t>(value);
    for (std::uint32_t b = 0; b < bytes; ++b) {
        const std::uint8_t byte = std::uint8_t(bits >> (8 * b));
        out[bigEndian ? bytes - 1 - b : b] = byte;
    }
}

std::int64_t loadInteger(const std::uint8_t *in, std::uint32_t bytes, bool bigEndian, bool isSigned)
{
    std::uint64_t bits = 0;
    for (std::uint32_t b = 0; b < bytes; ++b) {
        bits |= std::uint64_t(in[bigEndian ? bytes - 1 - b : b]) << (8 * b);
    }
    // Unsigned samples are offset binary, with silence at mid-scale: for one byte, 0x80 gives 128
    // - 128 = 0 and 0x00 gives -128.
    if (!isSigned) {
        return std::int64_t(bits) - (std::int64_t(1) << (8 * bytes - 1));
    }
    // Sign extension from the sample's own width: flipping the top bit and subtracting its weight
    // turns the one-byte 0xFF into 0x7F - 128 = -1, and leaves 0x05 at 5.
    const std::uint64_t sign = std::uint64_t(1) << (8 * bytes - 1);
    return std::int64_t(bits ^ sign) - std::int64_t(sign);
}

// One float sample into the client's bytes.
void pack(float sample, const AudioStreamBasicDescription &f, std::uint8_t *out)
{
    const bool bigEndian = f.mFormatFlags & kAudioFormatFlagIsBigEndian;
    const std::uint32_t bytes = f.mBitsPerChannel / 8;
    // Floats travel as their bit pattern, so the integer store can order the bytes of both kinds.
    // Nothing is clamped here: a float client gets samples beyond 1.0 as they are.
    if (f.mFormatFlags & kAudioFormatFlagIsFloat) {
        std::uint64_t bits = 0;
        if (bytes == 4) {
            std::uint32_t b32;
            std::memcpy(&b32, &sample, 4);
            bits = b32;
        } else {
            const double wide = sample;
            std::memcpy(&bits, &wide, 8);
        }
        storeInteger(out, std::int64_t(bits), bytes, bigEndian);
        return;
    }
    const double scale = std::ldexp(1.0, int(f.mBitsPerChannel) - 1);
    double value = std::nearbyint(double(sample) * scale);
    // Full scale has one step less above zero than below. At 16 bits the scale is 32768, so -1.0
    // gives -32768 while 1.0 would give 32768 and is held to 32767. The clamp has to come before
    // the conversion to an integer.
    value = std::clamp(value, -scale, scale - 1.0);
    auto integer = static_cast<std::int64_t>(value);
    if (!(f.mFormatFlags & kAudioFormatFlagIsSignedInteger)) {
        integer += static_cast<std::int64_t>(scale); // offset binary
    }
    storeInteger(out, integer, bytes, bigEndian);
}

// MARK: - Files

struct Failure {
    // One injected failure: the skip count says how many calls of the operation pass this entry by
    // before it takes effect.
    ExtAudioFileTesting::Operation operation;
    OSStatus status;
    int skip;
};

// Read and changed only with the mutex held. The open-file count belongs to live handles, the rest
// to the running test.
struct Testing {
    std::mutex mutex;
    std::vector<Failure> failures;
    std::optional<ExtAudioFileTesting::Operation> noFile;
    std::size_t openFiles = 0;
    std::vector<std::uint32_t> readRequests;
};

Testing &testing()
{
    // Never deleted, so handles disposed of during static destruction can still be counted.
    static Testing *state = new Testing;
    return *state;
}

// The injected status of this call, if any.
OSStatus injected(ExtAudioFileTesting::Operation operation)
{
    auto &t = testing();
    std::lock_guard guard(t.mutex);
    // Walks the failures in the order they were added. An entry with skips left uses one up and
    // the search goes on, so a single call can lower several entries. With entries of skip 1 and
    // skip 0 for reads, the first read takes the second entry's status and the next read takes the
    // first's.
    for (auto it = t.failures.begin(); it != t.failures.end(); ++it) {
        if (it->operation != operation) {
            continue;
        }
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        const OSStatus status = it->status;
        // Each failure is used once; a later call of the same operation succeeds unless another
        // entry matches.
        t.failures.erase(it);
        return status;
    }
    return noErr;
}

bool takeNoFile(ExtAudioFileTesting::Operation operation)
{
    auto &t = testing();
    std::lock_guard guard(t.mutex);
    // An empty optional equals no operation, so this matches only a pending request, which is then
    // used up.
    if (t.noFile == operation) {
        t.noFile.reset();
        return true;
    }
    return false;
}

void countOpen(int delta)
{
    auto &t = testing();
    std::lock_guard guard(t.mutex);
    // The sum is done in signed arithmetic because the change may be -1.
    t.openFiles = std::size_t(std::int64_t(t.openFiles) + delta);
}

} // namespace

// The state behind a handle. Opening sets the decoder and creating sets the writer, never both,
// and the calls tell a reading handle from a writing one by which is present. It owns the decoder,
// the resampler and the writer.
struct OpaqueExtAudioFile {
    // Reading.
    std::unique_ptr<MediaDecoder> decoder;
    // Created by setting a client format whose rate differs from the file's; it keeps filter
    // history between reads, so it lives as long as the handle or until replaced.
    SRC_STATE *resampler = nullptr;
    std::vector<float> decoded; // file channels
    std::vector<float> mapped;  // client channels, file rate
    // Frames from mappedStart up to mappedFrames are mapped but not yet consumed; equal values
    // mean that a new stretch must be decoded.
    std::size_t mappedStart = 0;
    std::size_t mappedFrames = 0;
    bool endOfInput = false;
    std::vector<float> converted;  // client channels, client rate
    std::size_t decodedTotal = 0;  // file frames decoded so far
    std::size_t producedTotal = 0; // client frames delivered so far

    // Writing.
    SNDFILE *writer = nullptr;

    AudioStreamBasicDescription fileFormat;
    AudioStreamBasicDescription clientFormat;
    std::filesystem::path url;

    // Frames at the file's rate: the container's count, else counted by a second decoding.
    std::int64_t fileLengthFrames() const
    {
        std::int64_t frames = decoder->frameCount();
        // A negative count means that the container does not tell its length.
        if (frames >= 0) {
            return frames;
        }
        try {
            // A second decoder does the counting, so the position of the one serving reads does
            // not move. The whole file is decoded each time, as the result is not kept.
            auto counter = MediaDecoder::open(url);
            std::vector<float> scratch(4096 * std::size_t(std::max(counter->channels(), 1u)));
            frames = 0;
            while (const std::size_t n = counter->read(scratch.data(), 4096)) {
                frames += std::int64_t(n);
            }
        } catch (const NSError &) {
            // If the second decoding fails, the length is reported as 0, not as the frames counted
            // up to then.
            frames = 0;
        }
        return frames;
    }

    ~OpaqueExtAudioFile()
    {
        if (resampler) {
            src_delete(resampler);
        }
        // Closing also lets libsndfile complete the header, so a written file is finished only
        // once its handle is disposed of.
        if (writer) {
            sf_close(writer);
        }
    }

    // Decodes the next stretch into `mapped`, in client channels; false at the end.
    bool refill()
    {
        const std::uint32_t in = fileFormat.mChannelsPerFrame;
        const std::uint32_t out = clientFormat.mChannelsPerFrame;
        constexpr std::size_t chunk = 4096;
        // Buffer sizes count samples, not frames: 4096 frames of a stereo file need 8192 floats.
        decoded.resize(chunk * in);
        const std::size_t frames = decoder->read(decoded.data(), chunk);
        mapped.assign(frames * out, 0.0f);
        Media::mapChannels(decoded.data(), in, mapped.data(), out, frames);
        mappedStart = 0;
        mappedFrames = frames;
        // The running total gives the resampled stream its exact length once the input ends.
        decodedTotal += frames;
        return frames > 0;
    }

    // Up to `frames` frames of floats in client channels and rate into `converted`.
    std::size_t produce(std::size_t frames)
    {
        const std::uint32_t out = clientFormat.mChannelsPerFrame;
        // Zeroed in full up front: the padding at the end of a resampled stream relies on the
        // untouched tail being silent.
        converted.assign(frames * out, 0.0f);
        std::size_t done = 0;
        const bool resample = clientFormat.mSampleRate != fileFormat.mSampleRate;
        while (done < frames) {
            // Decoding happens only when the mapped frames are used up, so what one read leaves
            // over serves the next. The end is remembered and the decoder is not asked again.
            if (mappedStart == mappedFrames && !endOfInput && !refill()) {
                endOfInput = true;
            }
            if (!resample) {
                // Still empty after the attempt to refill means that the file has ended; the read
                // comes back short.
                if (mappedStart == mappedFrames) {
                    break;
                }
                const std::size_t take = std::min(frames - done, mappedFrames - mappedStart);
                std::copy_n(mapped.data() + mappedStart * out, take * out, converted.data() + done * out);
                mappedStart += take;
                done += take;
                continue;
            }
            SRC_DATA data{};
            data.data_in = mapped.data() + mappedStart * out;
            data.input_frames = long(mappedFrames - mappedStart);
            data.data_out = converted.data() + done * out;
            data.output_frames = long(frames - done);
            // Output rate over input rate: a 44100 Hz file read at 88200 Hz has the ratio 2.0, and
            // 1000 file frames become 2000 client frames.
            data.src_ratio = clientFormat.mSampleRate / fileFormat.mSampleRate;
            // Once this is set, the resampler gives out the frames it was holding back for its
            // filter.
            data.end_of_input = endOfInput ? 1 : 0;
            if (src_process(resampler, &data) != 0) {
                break;
            }
            // The resampler may take only part of the input, for instance when the output is full;
            // the rest stays in the window for the next round.
            mappedStart += std::size_t(data.input_frames_used);
            done += std::size_t(data.output_frames_gen);
            producedTotal += std::size_t(data.output_frames_gen);
            if (endOfInput && data.output_frames_gen == 0) {
                // The resampler keeps back the last fraction of a frame: the stream still
                // lasts ceil(frames × ratio) frames, its end silent.
                const auto whole = std::size_t(std::ceil(double(decodedTotal) * data.src_ratio - 1e-9));
                // For 1001 file frames at ratio 0.5 the stream lasts ceil(500.5) = 501 frames;
                // with 500 delivered, one silent frame is added. The total then equals the whole,
                // so the next read pads nothing and returns 0. The comparison guards the unsigned
                // subtraction from wrapping, and the tiny amount taken off before rounding up
                // keeps a product just above a whole number from adding a frame.
                const std::size_t pad =
                    std::min(frames - done, whole > producedTotal ? whole - producedTotal : 0);
                done += pad;
                producedTotal += pad;
                break;
            }
        }
        return done;
    }
};

using ExtAudioFileTesting::Operation;

OSStatus ExtAudioFileOpenURL(const std::filesystem::path &url, ExtAudioFileRef *file)
{
    if (!file) {
        return kAudio_ParamError;
    }
    *file = nullptr;
    if (const OSStatus status = injected(Operation::open)) {
        return status;
    }
    // Reports success while the handle stays null, so tests can see how callers treat that
    // combination.
    if (takeNoFile(Operation::open)) {
        return noErr;
    }
    auto opened = std::make_unique<OpaqueExtAudioFile>();
    try {
        opened->decoder = MediaDecoder::open(url);
    } catch (const NSError &error) {
        // The decoder reports failure by throwing; callers of this interface expect a status, so
        // the error's code is returned and nothing is handed out.
        return OSStatus(error.code());
    }
    opened->fileFormat = opened->decoder->storedFormat();
    // Kept for counting the length with a second decoder.
    opened->url = url;
    // Until told otherwise, clients get floats at the file's rate and channel count.
    AudioStreamBasicDescription client;
    client.mSampleRate = opened->fileFormat.mSampleRate;
    client.mFormatID = kAudioFormatLinearPCM;
    client.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
    client.mChannelsPerFrame = opened->fileFormat.mChannelsPerFrame;
    client.mBitsPerChannel = 32;
    client.mFramesPerPacket = 1;
    // Interleaved samples, one frame to a packet: stereo floats take 8 bytes for either.
    client.mBytesPerFrame = client.mBytesPerPacket = 4 * client.mChannelsPerFrame;
    opened->clientFormat = client;
    *file = opened.release();
    // Counted only once the handle has been given out, to match the one decrement on disposal;
    // failed opens leave the count alone.
    countOpen(+1);
    return noErr;
}

OSStatus ExtAudioFileCreateWithURL(const std::filesystem::path &url, AudioFileTypeID fileType,
                                   const AudioStreamBasicDescription *format, const AudioChannelLayout *,
                                   std::uint32_t flags, ExtAudioFileRef *file)
{
    if (!file || !format) {
        return kAudio_ParamError;
    }
    *file = nullptr;
    if (const OSStatus status = injected(Operation::create)) {
        return status;
    }
    if (takeNoFile(Operation::create)) {
        return noErr;
    }
    int container = 0;
    switch (fileType) {
    case kAudioFileAIFFType:
        container = SF_FORMAT_AIFF;
        break;
    case kAudioFileWAVEType:
        container = SF_FORMAT_WAV;
        break;
    case kAudioFileCAFType:
        container = SF_FORMAT_CAF;
        break;
    default:
        return kAudioFileUnsupportedFileTypeError;
    }
    // The upper bound is the largest 32-bit int. It is checked before the rate is converted below,
    // since converting a double outside the int range is undefined.
    if (!isPackable(*format) || format->mSampleRate > 2147483647.0) {
        return kAudioFileUnsupportedDataFormatError;
    }
    std::error_code error;
    // Without the erase flag an existing file is left untouched and the call fails. The overload
    // with an error code does not throw; if the check itself fails, the file counts as absent and
    // opening it decides.
    if (!(flags & kAudioFileFlags_EraseFile) && std::filesystem::exists(url, error)) {
        return kAudioFileUnspecifiedError;
    }
    const bool isFloat = format->mFormatFlags & kAudioFormatFlagIsFloat;
    const bool isSigned = format->mFormatFlags & kAudioFormatFlagIsSignedInteger;
    int subtype = 0;
    switch (format->mBitsPerChannel) {
    case 8:
        // WAVE holds only unsigned bytes, the others only signed ones.
        if ((container == SF_FORMAT_WAV) == isSigned) {
            return kAudioFileUnsupportedDataFormatError;
        }
        subtype = isSigned ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_U8;
        break;
    case 16:
        subtype = SF_FORMAT_PCM_16;
        break;
    case 24:
        subtype = SF_FORMAT_PCM_24;
        break;
    case 32:
        subtype = isFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_32;
        break;
    case 64:
        subtype = SF_FORMAT_DOUBLE;
        break;
    default:
        return kAudioFileUnsupportedDataFormatError;
    }
    // Above 8 bits, integers must be signed. Floats are exempt, as their descriptions need not
    // carry the signed flag.
    if (format->mBitsPerChannel > 8 && !isFloat && !isSigned) {
        return kAudioFileUnsupportedDataFormatError;
    }
    int endian = SF_ENDIAN_FILE;
    const bool bigEndian = format->mFormatFlags & kAudioFormatFlagIsBigEndian;
    // CAF names either byte order outright; little-endian AIFF has to be asked for; WAVE is
    // written little-endian only, so a big-endian request for it is refused.
    if (container == SF_FORMAT_CAF) {
        endian = bigEndian ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE;
    } else if (container == SF_FORMAT_AIFF) {
        endian = bigEndian ? SF_ENDIAN_FILE : SF_ENDIAN_LITTLE; // big-endian is plain AIFF
    } else if (format->mFormatFlags & kAudioFormatFlagIsBigEndian) {
        return kAudioFileUnsupportedDataFormatError;
    }
    SF_INFO info{};
    info.samplerate = int(format->mSampleRate);
    info.channels = int(format->mChannelsPerFrame);
    info.format = container | subtype | endian;
    // The rate is stored as an integer: 44100.5 would be cut to 44100, so the comparison refuses
    // it. libsndfile then has the last word on the container, sample type and channel count.
    if (info.samplerate != format->mSampleRate || !sf_format_check(&info)) {
        return kAudioFileUnsupportedDataFormatError;
    }
    auto created = std::make_unique<OpaqueExtAudioFile>();
    created->writer = sf_open(url.c_str(), SFM_WRITE, &info);
    if (!created->writer) {
        return kAudioFileUnspecifiedError;
    }
    // With a float client and an integer file, libsndfile scales the samples itself. Clipping
    // makes a value beyond full scale stop at the limit instead of wrapping to the opposite sign.
    sf_command(created->writer, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    created->fileFormat = *format;
    // Until a client format is set, writes are taken in the file's own layout.
    created->clientFormat = *format;
    *file = created.release();
    countOpen(+1);
    return noErr;
}

OSStatus ExtAudioFileGetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID property, std::uint32_t *size,
                                 void *data)
{
    if (!file || !size || !data) {
        return kAudio_ParamError;
    }
    if (const OSStatus status = injected(Operation::getProperty)) {
        return status;
    }
    if (property == kExtAudioFileProperty_FileLengthFrames) {
        // The length is offered for reading handles only, as it comes from the decoder.
        if (*size < sizeof(std::int64_t) || !file->decoder) {
            return kAudio_ParamError;
        }
        const std::int64_t frames = file->fileLengthFrames();
        std::memcpy(data, &frames, sizeof frames);
        *size = sizeof frames;
        return noErr;
    }
    if (*size < sizeof(AudioStreamBasicDescription)) {
        return kAudio_ParamError;
    }
    if (property == kExtAudioFileProperty_FileDataFormat) {
        std::memcpy(data, &file->fileFormat, sizeof file->fileFormat);
    } else if (property == kExtAudioFileProperty_ClientDataFormat) {
        std::memcpy(data, &file->clientFormat, sizeof file->clientFormat);
    } else {
        return kAudio_ParamError;
    }
    *size = sizeof(AudioStreamBasicDescription);
    return noErr;
}

OSStatus ExtAudioFileSetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID property, std::uint32_t size,
                                 const void *data)
{
    // The size must match exactly here, whereas reading a property accepts any room that is large
    // enough.
    if (!file || !data || size != sizeof(AudioStreamBasicDescription)) {
        return kAudio_ParamError;
    }
    if (const OSStatus status = injected(Operation::setProperty)) {
        return status;
    }
    if (property != kExtAudioFileProperty_ClientDataFormat) {
        return kAudio_ParamError;
    }
    AudioStreamBasicDescription client;
    std::memcpy(&client, data, sizeof client);
    // The sample conversions handle packed, interleaved layouts of the accepted depths only, so
    // anything else has to be stopped here.
    if (!isPackable(client) || client.mChannelsPerFrame > AudioBufferList::kMaxBuffers) {
        return kAudioFileUnsupportedDataFormatError;
    }
    // The client may still differ from the file in depth, byte order or between float and integer;
    // those conversions happen on the way to libsndfile.
    if (file->writer) {
        // Written frames are stored as given: rate and channels must be the file's.
        if (client.mSampleRate != file->fileFormat.mSampleRate ||
            client.mChannelsPerFrame != file->fileFormat.mChannelsPerFrame) {
            return kAudioFileUnsupportedDataFormatError;
        }
    } else if (client.mSampleRate != file->fileFormat.mSampleRate) {
        if (file->resampler) {
            src_delete(file->resampler);
        }
        int error = 0;
        // The channel count is fixed when the resampler is created, so a new format needs a new
        // one. It is the client's count, not the file's, because channels are mapped before
        // resampling.
        file->resampler = src_new(SRC_SINC_MEDIUM_QUALITY, int(client.mChannelsPerFrame), &error);
        if (!file->resampler) {
            return kAudioFileUnsupportedDataFormatError;
        }
    }
    file->clientFormat = client;
    // Mapped frames have the channel layout of the previous client format and cannot be served
    // under the new one. Both totals restart together, because the padding at the end compares one
    // with the other.
    file->mapped.clear();
    file->mappedStart = file->mappedFrames = 0;
    file->decodedTotal = file->producedTotal = 0;
    return noErr;
}

OSStatus ExtAudioFileRead(ExtAudioFileRef file, std::uint32_t *frames, AudioBufferList *data)
{
    // Client formats are interleaved, so exactly one buffer carries all channels.
    if (!file || !frames || !data || data->mNumberBuffers != 1 || !data->mBuffers[0].mData) {
        return kAudio_ParamError;
    }
    {
        auto &t = testing();
        std::lock_guard guard(t.mutex);
        // Recorded before injected failures and before the cut to the buffer's room, so tests see
        // the count as the caller asked for it.
        t.readRequests.push_back(*frames);
    }
    if (const OSStatus status = injected(Operation::read)) {
        return status;
    }
    if (!file->decoder) {
        return kAudioFileNotOpenError;
    }
    const AudioStreamBasicDescription &client = file->clientFormat;
    // The room in the buffer limits the read as well: 4096 bytes at 8 bytes a frame hold 512
    // frames, even if 1000 were asked for.
    const std::size_t fit = data->mBuffers[0].mDataByteSize / client.mBytesPerFrame;
    const std::size_t wanted = std::min<std::size_t>(*frames, fit);
    std::size_t done = 0;
    try {
        done = file->produce(wanted);
    } catch (const NSError &error) {
        *frames = 0;
        return OSStatus(error.code());
    }
    auto *out = static_cast<std::uint8_t *>(data->mBuffers[0].mData);
    const std::uint32_t bytes = client.mBitsPerChannel / 8;
    // Only the frames really produced are packed; the buffer beyond them is not written.
    for (std::size_t i = 0; i < done * client.mChannelsPerFrame; ++i) {
        pack(file->converted[i], client, out + i * bytes);
    }
    *frames = std::uint32_t(done);
    // The byte size shrinks to what was written, and the next read takes it as the room available.
    // A caller reusing the list has to restore it first. The end of the file is noErr with 0
    // frames.
    data->mBuffers[0].mDataByteSize = std::uint32_t(done * client.mBytesPerFrame);
    return noErr;
}

OSStatus ExtAudioFileWrite(ExtAudioFileRef file, std::uint32_t frames, const AudioBufferList *data)
{
    if (!file || !data || data->mNumberBuffers != 1 || (frames > 0 && !data->mBuffers[0].mData)) {
        return kAudio_ParamError;
    }
    if (const OSStatus status = injected(Operation::write)) {
        return status;
    }
    if (!file->writer) {
        return kAudioFileNotOpenError;
    }
    const AudioStreamBasicDescription &client = file->clientFormat;
    // Compared in 64 bits, as the product of two 32-bit counts could wrap and let an overlong
    // write through.
    if (std::uint64_t(frames) * client.mBytesPerFrame > data->mBuffers[0].mDataByteSize) {
        return kAudio_ParamError;
    }
    const auto *in = static_cast<const std::uint8_t *>(data->mBuffers[0].mData);
    const std::size_t samples = std::size_t(frames) * client.mChannelsPerFrame;
    const std::uint32_t bytes = client.mBitsPerChannel / 8;
    const bool bigEndian = client.mFormatFlags & kAudioFormatFlagIsBigEndian;
    sf_count_t written = 0;
    if (isLinearInteger(client)) {
        // Left-justified 32-bit integers: libsndfile stores them exactly at any depth.
        std::vector<int> wide(samples);
        const bool isSigned = client.mFormatFlags & kAudioFormatFlagIsSignedInteger;
        for (std::size_t i = 0; i < samples; ++i) {
            const std::int64_t value = loadInteger(in + i * bytes, bytes, bigEndian, isSigned);
            // The sample moves to the top of the int: 16-bit 0x1234 becomes 0x12340000, and -1
            // becomes 0xFFFF0000. The shift is done on an unsigned value because the sample may be
            // negative.
            wide[i] = int(std::uint32_t(std::uint64_t(value) << (32 - 8 * bytes)));
        }
        written = sf_writef_int(file->writer, wide.data(), frames);
    } else {
        std::vector<double> wide(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            // Used here only to gather the bytes in the right order, not as a number. For 4-byte
            // floats the sign extension fills the upper half, which the cast to 32 bits drops
            // again.
            const auto bits = std::uint64_t(loadInteger(in + i * bytes, bytes, bigEndian, true));
            if (bytes == 4) {
                float f;
                const auto b32 = std::uint32_t(bits);
                std::memcpy(&f, &b32, 4);
                wide[i] = f;
            } else {
                std::memcpy(&wide[i], &bits, 8);
            }
        }
        written = sf_writef_double(file->writer, wide.data(), frames);
    }
    // A short write, such as on a full disk, is reported as a failure even though some frames may
    // have been stored.
    return written == sf_count_t(frames) ? noErr : kAudioFileUnspecifiedError;
}

OSStatus ExtAudioFileDispose(ExtAudioFileRef file)
{
    if (!file) {
        return kAudio_ParamError;
    }
    // A refused disposal still frees the stand-in's file: only the status differs.
    const OSStatus status = injected(Operation::dispose);
    delete file;
    countOpen(-1);
    return status;
}

namespace ExtAudioFileTesting {

void fail(Operation operation, OSStatus status, int skip)
{
    auto &t = testing();
    std::lock_guard guard(t.mutex);
    // Failures queue up, so several calls of one operation can be made to fail in turn.
    t.failures.push_back({operation, status, skip});
}

void yieldNoFile(Operation operation)
{
    auto &t = testing();
    std::lock_guard guard(t.mutex);
    // One request is held at a time: a second replaces the first, even for another operation.
    t.noFile = operation;
}

void reset()
{
    auto &t = testing();
    std::lock_guard guard(t.mutex);
    // The open-file count is left out on purpose of this clearing: it tracks handles that may
    // still be alive, and their disposal will lower it.
    t.failures.clear();
    t.noFile.reset();
    t.readRequests.clear();
}

std::size_t openFiles()
{
    auto &t = testing();
    std::lock_guard guard(t.mutex);
    return t.openFiles;
}

std::vector<std::uint32_t> readRequests()
{
    auto &t = testing();
    std::lock_guard guard(t.mutex);
    // Returns a copy made under the lock, so later reads on other threads do not change what the
    // caller holds.
    return t.readRequests;
}

} // namespace ExtAudioFileTesting
