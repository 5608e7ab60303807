/*
 * Converts to integer linear PCM with the extended audio file services, entirely within the call,
 * so the handler has run by the time the method returns. The input is opened, the target format is
 * derived from the options and the source, and the output is created with it. Both files then get
 * that same format as client format, which leaves the rate, depth and channel conversion to the
 * read call. One fixed buffer carries the frames across until a read returns none. Both files are
 * closed before success is reported.
 */
#include "Platform/AudioToolbox/ExtAudioFile.hpp"
#include "Sonorix/Internals/AudioFile/SXConverter.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <cstring>
#include <system_error>
#include <vector>

namespace {

constexpr std::uint32_t transferBytes = 32'768;

// Disposes of what it holds when it goes, so that every exit closes every opened file.
struct ExtFile {
    ExtAudioFileRef ref = nullptr;
    ExtFile() = default;
    // A copy would dispose of the same reference a second time.
    ExtFile(const ExtFile &) = delete;
    ExtFile &operator=(const ExtFile &) = delete;
    ~ExtFile()
    {
        if (ref) {
            ExtAudioFileDispose(ref);
        }
    }
    /// Disposes now; the status of the disposal.
    OSStatus dispose()
    {
        // Needs an open file. Clearing the reference afterwards keeps the destructor from
        // disposing of it again.
        const OSStatus status = ExtAudioFileDispose(ref);
        ref = nullptr;
        return status;
    }
};

std::optional<AudioFileTypeID> fileTypeFor(const std::string &word)
{
    if (word == "aif") {
        return kAudioFileAIFFType;
    }
    if (word == "wav") {
        return kAudioFileWAVEType;
    }
    if (word == "caf") {
        return kAudioFileCAFType;
    }
    // "m4a" ends here too, although outputFormats() lists it: this path writes PCM only.
    return std::nullopt;
}

std::string fileURLDescription(const SXConverter::URL &url)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(url, error);
    // If no absolute path can be formed, the location is described as it was given.
    return "file://" + (error ? url : absolute).string();
}

} // namespace

void SXConverter::convertToPCM(CompletionHandler completionHandler)
{
    const auto fail = [&](const char *message) {
        if (completionHandler) {
            completionHandler(converterError(message));
        }
    };
    if (!checkLocations(completionHandler)) {
        return;
    }
    // The extension is tested apart from the format word, so an output named .m4a is refused even
    // when Options.format says "wav".
    if (hasCompressedExtension(*outputURL_)) {
        return fail("Output file must be PCM.");
    }
    const std::string inputExtension = SXConverterExtension(*inputURL_);
    const std::string word = formatWord();
    SXLog({"convertToPCM() to " + fileURLDescription(*outputURL_)});
    const auto fileType = fileTypeFor(word);
    if (!fileType) {
        return fail("Output file must be caf, wav or aif.");
    }

    ExtFile input;
    if (ExtAudioFileOpenURL(*inputURL_, &input.ref) != noErr || !input.ref) {
        return fail("Unable to open the input file.");
    }
    AudioStreamBasicDescription source;
    std::uint32_t size = sizeof source;
    if (ExtAudioFileGetProperty(input.ref, kExtAudioFileProperty_FileDataFormat, &size, &source) != noErr) {
        return fail("Unable to get the input file data format.");
    }

    // Works on a copy and leaves the member unset if it was, unlike convertAsset(), which stores
    // the defaults.
    const Options options = options_.value_or(Options());
    const double sampleRate = options.sampleRate.value_or(source.mSampleRate);
    const std::uint32_t channels = options.channels.value_or(source.mChannelsPerFrame);
    const std::uint32_t bitDepth = options.bitDepth.value_or(source.mBitsPerChannel);
    // An identical target is reported as an error and nothing is written. A 16-bit stereo WAVE
    // file at 44,100 sent to another .wav without options ends here. An .aiff input with an .aif
    // output does not, because the words differ.
    if (inputExtension == word && sampleRate == source.mSampleRate && channels == source.mChannelsPerFrame &&
        bitDepth == source.mBitsPerChannel) {
        return fail("No conversion is needed, formats are the same.");
    }
    // The erase flag below would replace a file the caller asked to keep.
    std::error_code exists;
    // With the error code a location that can't be examined doesn't throw; it counts as absent,
    // and creating the file then decides.
    if (!options.eraseFile && std::filesystem::exists(*outputURL_, exists)) {
        return fail("The output file exists already. You need to choose a unique URL or delete the file.");
    }

    AudioStreamBasicDescription destination;
    destination.mSampleRate = sampleRate;
    destination.mFormatID = kAudioFormatLinearPCM;
    // Without the big-endian flag, WAVE and CAF samples are little-endian; AIFF gets the flag just
    // below.
    destination.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
    if (*fileType == kAudioFileAIFFType) {
        destination.mFormatFlags |= kAudioFormatFlagIsBigEndian;
    } else if (*fileType == kAudioFileWAVEType && bitDepth == 8) {
        // Assigned rather than added, which drops the signed flag set above.
        destination.mFormatFlags = kAudioFormatFlagIsPacked; // WAVE bytes are unsigned
    }
    // Compressed sources state a depth of 0, which becomes 16 here.
    const std::uint32_t bits = bitDepth == 0 ? 16 : bitDepth;
    // Widened first, so the product of two 32-bit values can't wrap before the range check below.
    // Two channels of 24 bits give 2 * 24 / 8 = 6 bytes.
    const std::uint64_t bytesPerFrame = std::uint64_t(channels) * bits / 8;
    if (bytesPerFrame > UINT32_MAX) {
        return fail("Unable to create output file.");
    }
    destination.mBytesPerFrame = destination.mBytesPerPacket = std::uint32_t(bytesPerFrame);
    destination.mFramesPerPacket = 1;
    destination.mChannelsPerFrame = channels;
    destination.mBitsPerChannel = bits;

    ExtFile output;
    if (ExtAudioFileCreateWithURL(*outputURL_, *fileType, &destination, nullptr, kAudioFileFlags_EraseFile,
                                  &output.ref) != noErr) {
        return fail("Unable to create output file.");
    }
    if (!output.ref) {
        return fail("Unable to create output file (2).");
    }
    // With the target as its client format, the input delivers samples already converted, and the
    // same buffer can go to the output as it is.
    if (ExtAudioFileSetProperty(input.ref, kExtAudioFileProperty_ClientDataFormat, sizeof destination,
                                &destination) != noErr) {
        return fail("Unable to set data format on output file.");
    }
    if (ExtAudioFileSetProperty(output.ref, kExtAudioFileProperty_ClientDataFormat, sizeof destination,
                                &destination) != noErr) {
        return fail("Unable to set the output file data format.");
    }

    // Whole frames only: at 6 bytes a frame, 32,768 / 6 gives 5,461 frames, or 32,766 bytes. The
    // test avoids a division by zero.
    const std::uint32_t framesPerRead = destination.mBytesPerFrame == 0 ? 0 : transferBytes / destination.mBytesPerFrame;
    std::vector<std::uint8_t> transfer(transferBytes, 0);
    const char *loopFailure = nullptr;
    for (;;) {
        // Set up anew in each pass, because a read overwrites both the frame count and the
        // buffer's byte size with what it delivered.
        AudioBufferList list;
        list.mNumberBuffers = 1;
        list.mBuffers[0].mNumberChannels = channels;
        list.mBuffers[0].mDataByteSize = transferBytes;
        list.mBuffers[0].mData = transfer.data();
        std::uint32_t frames = framesPerRead;
        if (ExtAudioFileRead(input.ref, &frames, &list) != noErr) {
            loopFailure = "Unable to read input file.";
            break;
        }
        if (frames == 0) {
            break;
        }
        if (ExtAudioFileWrite(output.ref, frames, &list) != noErr) {
            loopFailure = "Unable to write output file.";
            break;
        }
    }

    // Both files are closed whatever failed; the first failure is the one reported.
    const OSStatus outputDisposed = output.dispose();
    // Disposed by hand instead of by the destructors, which would discard the status; a file that
    // fails to close counts as a failed conversion.
    const OSStatus inputDisposed = input.dispose();
    if (loopFailure) {
        return fail(loopFailure);
    }
    if (outputDisposed != noErr) {
        return fail("Unable to dispose the output file object.");
    }
    if (inputDisposed != noErr) {
        return fail("Unable to dispose the input file object.");
    }
    if (completionHandler) {
        completionHandler(std::nullopt);
    }
}
