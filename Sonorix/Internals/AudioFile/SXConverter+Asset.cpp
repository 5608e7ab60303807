/*
 * Implements the two conversion paths that run on the asset classes and finish asynchronously. The
 * compressed path hands the whole job to an export session and turns its final status into the
 * handler's argument. The asset path settles rate, channels and depth from the options or the
 * input, starts a writer and then a reader, and hands both to a CopyContext. From there the
 * context's copy loop moves sample buffers on a separate queue, and the reader's last status
 * decides whether the file is finished or cancelled. Setup failures reach the handler before the
 * method returns, later results after it.
 */
#include "Platform/AVFoundation/AVAsset.hpp"
#include "Platform/AVFoundation/AVAssetExportSession.hpp"
#include "Platform/AVFoundation/AVAssetWriter.hpp"
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/Internals/AudioFile/SXConverter.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>

namespace {

struct OutputFormat {
    const char *word;
    std::uint32_t formatID;
    const AVFileType *fileType;
};

const OutputFormat *outputFormatFor(const std::string &word)
{
    // Each word of outputFormats() needs a row here, because convertAsset() checks the word
    // against that list and then dereferences this lookup's result without a null test. The three
    // linear PCM rows differ only in their container.
    static const OutputFormat table[] = {
        {"wav", kAudioFormatLinearPCM, &AVFileTypeWAVE},
        {"aif", kAudioFormatLinearPCM, &AVFileTypeAIFF},
        {"caf", kAudioFormatLinearPCM, &AVFileTypeCoreAudioFormat},
        {"m4a", kAudioFormatMPEG4AAC, &AVFileTypeAppleM4A},
    };
    for (const auto &format : table) {
        if (word == format.word) {
            return &format;
        }
    }
    return nullptr;
}

// What a running copy needs; it outlives the converter.
struct CopyContext : std::enable_shared_from_this<CopyContext> {
    std::shared_ptr<AVAssetWriterInput> input;
    std::shared_ptr<AVAssetReader> reader;
    std::shared_ptr<AVAssetReaderTrackOutput> output;
    std::shared_ptr<AVAssetWriter> writer;
    SXConverter::CompletionHandler handler;
    std::atomic<bool> reported{false};

    // The exchange lets only the first caller through, so the handler runs at most once however
    // many ends the run reaches. An empty handler is allowed. A call without an error means
    // success, so failure paths must pass one.
    void report(const std::optional<NSError> &error)
    {
        if (!reported.exchange(true) && handler) {
            handler(error);
        }
    }

    // Runs on the run's queue whenever the writer input can take more.
    void copy()
    {
        if (writer->status() == AVAssetWriterStatus::failed) {
            // The input will never be ready again: end here rather than wait for good.
            input->markAsFinished();
            writer->cancelWriting();
            // The fallback matters: a failed status that carries no error would otherwise reach
            // the handler as success.
            report(writer->error().value_or(SXConverter::converterError("The conversion failed.")));
            return;
        }
        // Feeds the input until it is full, then returns with nothing finished; the input calls
        // the block again once it has room.
        while (input->isReadyForMoreMediaData()) {
            // A missing buffer falls through to the finish below, where the status is read again:
            // the fetch that finds no more data is what moves the reader from reading to completed
            // or failed.
            if (reader->status() == AVAssetReaderStatus::reading) {
                if (const auto buffer = output->copyNextSampleBuffer()) {
                    input->appendSampleBuffer(*buffer);
                    continue;
                }
            }
            input->markAsFinished();
            finishFor(reader->status());
            return;
        }
    }

    // Expects the input to be marked finished already. Only a completed reader lets the writer
    // close the file.
    void finishFor(AVAssetReaderStatus status)
    {
        if (status == AVAssetReaderStatus::completed) {
            // The captured pointer keeps the context alive until the writer is done, since the
            // finished input no longer holds it.
            writer->finishWritingWithCompletionHandler([self = shared_from_this()] {
                const auto &finished = self->writer;
                // The writer can still fail while closing the file, so success is decided here and
                // not when the last buffer is appended.
                self->report(finished->status() == AVAssetWriterStatus::failed ? finished->error() : std::nullopt);
            });
            return;
        }
        // Every other end leaves a partial file and must be reported, never silently dropped.
        writer->cancelWriting();
        // The reader is also reachable through SXConverter::reader(), so a run can be cancelled
        // from outside the copy loop and end here.
        if (status == AVAssetReaderStatus::cancelled) {
            SXLog({"Conversion cancelled"});
            report(reader->error().value_or(SXConverter::converterError("The conversion was cancelled.")));
        } else if (status == AVAssetReaderStatus::failed) {
            const auto error = reader->error();
            SXLog({"Conversion failed with error" + (error ? error->localizedDescription() : std::string("Unknown"))});
            report(error.value_or(SXConverter::converterError("The conversion failed.")));
        } else {
            // Reached when no buffer came although the reader reports neither completion,
            // cancellation nor failure.
            report(reader->error().value_or(SXConverter::converterError("The conversion ended unexpectedly.")));
        }
    }
};

} // namespace

// Neither the options nor formatWord() play a part here: the preset and the file type fix the
// result as M4A, whichever compressed extension the output location carries.
void SXConverter::convertCompressed(CompletionHandler completionHandler)
{
    if (!checkLocations(completionHandler)) {
        return;
    }
    auto exporter = AVAssetExportSession::make(AVURLAsset::assetWithURL(*inputURL_), AVAssetExportPresetAppleM4A);
    if (!exporter) {
        // Ending silently would leave the caller waiting for good.
        if (completionHandler) {
            completionHandler(converterError("Unable to create the export session."));
        }
        return;
    }
    SXLog({"Converting to AVAssetExportPresetAppleM4A with default settings."});
    exporter->setOutputURL(*outputURL_);
    exporter->setOutputFileType(AVFileTypeAppleM4A);
    // The block holds the exporter, which keeps it alive during the export and lets the block read
    // its final status and error.
    exporter->exportAsynchronously([exporter, handler = std::move(completionHandler)] {
        const auto status = exporter->status();
        if (!handler) {
            return;
        }
        if (status == AVAssetExportSessionStatus::failed || status == AVAssetExportSessionStatus::cancelled) {
            handler(exporter->error().value_or(converterError("Unable to create the export session.")));
        } else {
            handler(std::nullopt);
        }
    });
}

// Steps are ordered so that an unknown format word, or an input for which no reader can be made,
// returns before an existing output file is removed. Once the copy is requested the method
// returns, and the context alone reports the result.
void SXConverter::convertAsset(CompletionHandler completionHandler)
{
    // Holds the handler by reference, so it can be used only until the handler is moved into the
    // context near the end.
    const auto fail = [&](const std::optional<NSError> &error) {
        if (completionHandler) {
            completionHandler(error);
        }
    };
    if (!checkLocations(completionHandler)) {
        return;
    }
    const std::string word = formatWord();
    SXLog({"Converting Asset to " + word});
    const auto &outputs = outputFormats();
    // The comparison is case-sensitive: an Options.format of "WAV" is refused, while an output
    // extension of ".WAV" passes because formatWord() lower-cases it.
    if (std::find(outputs.begin(), outputs.end(), word) == outputs.end()) {
        return fail(converterError("The output file format isn't able to be produced by this class."));
    }

    std::shared_ptr<AVURLAsset> asset;
    try {
        asset = AVURLAsset::assetWithURL(*inputURL_);
        // Replaces the reader of an earlier run in the member only; that run's context keeps its
        // own reference and goes on copying.
        reader_ = AVAssetReader::make(asset);
    } catch (const NSError &error) {
        return fail(error);
    }
    const auto tracks = asset->tracksWithMediaType(AVMediaTypeAudio);
    // The stored depth, and the format of inputs the audio file cannot open (AAC, movies).
    const auto stored = tracks.empty() ? std::nullopt : tracks.front()->formatDescription();
    double inputRate = 0.0;
    std::uint32_t inputChannels = 0;
    bool inputInterleaved = true;
    try {
        // Opened just to learn the rate, channel count and layout; the file object is gone again
        // when the try block ends.
        const AVAudioFile file(forReading, *inputURL_);
        inputRate = file.fileFormat().sampleRate();
        inputChannels = file.fileFormat().channelCount();
        inputInterleaved = file.fileFormat().isInterleaved();
    } catch (const NSError &error) {
        if (tracks.empty()) {
            return fail(converterError("No audio was found in the input file."));
        }
        if (!stored) {
            return fail(error);
        }
        // The track's description stands in for the file's format. The layout keeps its initial
        // value, interleaved.
        inputRate = stored->mSampleRate;
        inputChannels = stored->mChannelsPerFrame;
    }
    if (!options_) {
        // The defaults are stored in the member, so options() returns a value after this run even
        // if none was set.
        options_ = Options();
    }
    const Options options = *options_;

    std::error_code error;
    // The file must be gone before writing starts, because an asset writer does not overwrite an
    // existing one.
    if (std::filesystem::exists(*outputURL_, error)) {
        if (!options.eraseFile) {
            return fail(converterError(
                "The output file exists already. You need to choose a unique URL or delete the file."));
        }
        SXLog({"Warning: removing existing file at " + outputURL_->string()});
        std::filesystem::remove(*outputURL_, error);
    }

    const OutputFormat &format = *outputFormatFor(word);
    std::shared_ptr<AVAssetWriter> writer;
    try {
        writer = AVAssetWriter::make(*outputURL_, *format.fileType);
    } catch (const NSError &thrown) {
        return fail(thrown);
    }

    const double sampleRate = options.sampleRate.value_or(inputRate);
    const std::uint32_t channels = options.channels.value_or(inputChannels);
    // The audio file reads 24-bit samples as 32-bit integers: the track tells the stored depth.
    const std::uint32_t storedBits = stored ? stored->mBitsPerChannel : 0;
    // An explicit depth wins, then the stored one, then 16. A 24-bit WAVE input gives 24; an AAC
    // track, which states 0 bits, gives 16.
    const std::uint32_t bitDepth = options.bitDepth.value_or(storedBits != 0 ? storedBits : 16);
    const bool interleaved = options.isInterleaved.value_or(inputInterleaved);

    AVAudioSettings settings;
    if (format.formatID == kAudioFormatMPEG4AAC) {
        // AAC takes its rate capped at 48,000: an input at 96,000 is written at 48,000, while
        // 44,100 stays. Depth and interleaving are not used in this branch.
        settings = {{AVFormatIDKey, format.formatID},
                    {AVSampleRateKey, std::min(sampleRate, 48'000.0)},
                    {AVNumberOfChannelsKey, channels},
                    {AVEncoderBitRateKey, std::int64_t(options.bitRate())},
                    {AVEncoderBitRateStrategyKey, AVAudioBitRateStrategy_Constant}};
    } else {
        // A depth of 32 means float samples and any other depth integers. Only WAVE is written
        // little-endian here; AIFF and CAF get big-endian samples.
        settings = {{AVFormatIDKey, format.formatID},
                    {AVSampleRateKey, sampleRate},
                    {AVNumberOfChannelsKey, channels},
                    {AVLinearPCMBitDepthKey, bitDepth},
                    {AVLinearPCMIsFloatKey, bitDepth == 32},
                    {AVLinearPCMIsBigEndianKey, *format.fileType != AVFileTypeWAVE},
                    {AVLinearPCMIsNonInterleaved, !interleaved}};
    }
    auto input = AVAssetWriterInput::make(AVMediaTypeAudio, settings);
    writer->addInput(input);

    if (tracks.empty()) {
        return fail(converterError("No audio was found in the input file."));
    }
    auto output = AVAssetReaderTrackOutput::make(tracks.front());
    if (!reader_->canAddOutput(output)) {
        return fail(converterError("Unable to add reader output."));
    }
    reader_->addOutput(output);

    // The writer must be started and its session opened before any buffer is appended. Starting it
    // ahead of the reader means that a failure here leaves no running reader to stop.
    if (!writer->startWriting()) {
        const auto writerError = writer->error();
        SXLog({"Failed to start writing. " + (writerError ? writerError->localizedDescription() : std::string())});
        return fail(writerError.value_or(converterError("Failed to start writing.")));
    }
    writer->startSessionAtSourceTime(kCMTimeZero);
    if (!reader_->startReading()) {
        const auto readerError = reader_->error();
        SXLog({"Failed to start reading. " + (readerError ? readerError->localizedDescription() : std::string())});
        writer->cancelWriting(); // a started writer would hold its file open for good
        return fail(readerError.value_or(converterError("Failed to start reading.")));
    }

    auto context = std::make_shared<CopyContext>();
    context->input = input;
    context->reader = reader_;
    context->output = output;
    context->writer = writer;
    // From here the context owns the handler, and results go through its report().
    context->handler = std::move(completionHandler);
    auto queue = std::make_shared<DispatchQueue>(std::string(SXReverseDNSPrefix) + ".SXConverter.asset");
    // The input holds the block (and so the context) until it is marked finished.
    input->requestMediaDataWhenReadyOnQueue(queue, [context] { context->copy(); });
}
