/*
 * Exports a range of an audio file to another file or format through a platform export session. A
 * request is checked first: source type, target format, range, destination. A refusal reaches the
 * callback before the call returns. An accepted request gets a number and joins a process-wide
 * queue that runs one session at a time. When a session finishes, the queue reports its result to
 * the callback and starts the next number.
 */
#include "Platform/AVFoundation/AVAssetExportSession.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>

// One accepted request: its platform session, number and callback.
class SXAudioFile::ExportSession {
  public:
    ExportSession(std::shared_ptr<AVAssetExportSession> session, std::int64_t id, CompletionHandler callback)
        : avAssetExportSession(std::move(session)), id(id), callback(std::move(callback))
    {
    }
    std::shared_ptr<AVAssetExportSession> avAssetExportSession;
    std::int64_t id;
    CompletionHandler callback;
};

// Runs the queued sessions one at a time in the order of their numbers. Every step on its state
// happens under one lock; callbacks run under it too, so a request made from a callback
// queues behind the completing session (the lock is recursive for that thread).
class SXAudioFile::ExportFactory {
  public:
    // Numbers go up by one from zero, and each taken number must be queued: the completion step
    // moves to the next number and expects to find it.
    static std::int64_t takeNumber()
    {
        std::lock_guard guard(mutex());
        return nextSessionID()++;
    }

    static void queueExportSession(std::shared_ptr<ExportSession> session)
    {
        std::lock_guard guard(mutex());
        // Stored even when it starts at once, because the completion step looks the session up
        // here.
        pendingSessions()[session->id] = session;
        if (!isBusy()) {
            isBusy() = true;
            currentSessionID() = session->id;
            SXLog({"ExportFactory: exporting session #" + std::to_string(session->id)});
            start(*session);
        } else {
            SXLog({"ExportFactory: is busy"});
            SXLog({"ExportFactory: Queuing session #" + std::to_string(session->id)});
        }
    }

    static void completionHandler()
    {
        std::lock_guard guard(mutex());
        auto &pending = pendingSessions();
        // The platform's completion call carries no session. As only one runs at a time, the
        // current number tells which has finished.
        const auto found = pending.find(currentSessionID());
        if (found == pending.end()) {
            SXLog({"ExportFactory: Error : sessionId: " + std::to_string(currentSessionID()) + " doesn't exist"});
            return;
        }
        // A copy of the pointer keeps the session alive after its entry is erased below.
        const auto session = found->second;
        const auto &platform = *session->avAssetExportSession;
        const auto status = platform.status();
        if (status == AVAssetExportSessionStatus::failed || status == AVAssetExportSessionStatus::cancelled) {
            // A failure must say so even when the platform gives no reason.
            report(*session, nullptr, platform.error().value_or(SXAudioFileCreationError()));
        } else if (const auto url = platform.outputURL(); !url) {
            SXLog({"ERROR SXAudioFile export: outputURL is nil"});
            report(*session, nullptr, SXAudioFileCreationError());
        } else {
            try {
                // The output is opened for reading before success is reported; if that throws an
                // NSError, the callback gets the error in place of a file.
                report(*session, std::make_shared<SXAudioFile>(forReading, *url), std::nullopt);
            } catch (const NSError &error) {
                report(*session, nullptr, error);
            }
        }
        SXLog({"ExportFactory: session #" + std::to_string(session->id) + " Completed"});
        // Erased only after the callback has run. Until then the queue stays busy, so a request
        // from the callback waits its turn.
        pending.erase(currentSessionID());
        if (!pending.empty()) {
            // If number 4 ends while 5 and 6 wait, 5 becomes current. A gap in the numbers would
            // make the lookup with at() throw.
            currentSessionID() += 1;
            SXLog({"ExportFactory: exporting session #" + std::to_string(currentSessionID())});
            // Comes last, with the state already settled, so a completion that arrived before
            // start returns would find the right current number.
            start(*pending.at(currentSessionID()));
        } else {
            isBusy() = false;
            SXLog({"ExportFactory: All exports have been completed"});
        }
    }

  private:
    static void start(ExportSession &session)
    {
        // The handler captures nothing and finds its session through the shared state.
        session.avAssetExportSession->exportAsynchronously([] { completionHandler(); });
    }
    static void report(ExportSession &session, std::shared_ptr<SXAudioFile> file, std::optional<NSError> error)
    {
        // The callback is optional; calling an empty std::function would throw.
        if (session.callback) {
            session.callback(std::move(file), std::move(error));
        }
    }

    static std::recursive_mutex &mutex()
    {
        // Allocated and never destroyed, as is the session map, so a completion that arrives while
        // the process shuts down still finds both.
        static auto *lock = new std::recursive_mutex;
        return *lock;
    }
    static std::map<std::int64_t, std::shared_ptr<ExportSession>> &pendingSessions()
    {
        static auto *sessions = new std::map<std::int64_t, std::shared_ptr<ExportSession>>;
        return *sessions;
    }
    static std::int64_t &nextSessionID()
    {
        static std::int64_t value = 0;
        return value;
    }
    static bool &isBusy()
    {
        static bool value = false;
        return value;
    }
    // Has meaning only while the queue is busy; an idle queue overwrites it with the number of the
    // next session to start.
    static std::int64_t &currentSessionID()
    {
        static std::int64_t value = 0;
        return value;
    }
};

std::string SXAudioFile::name(ExportFormat format)
{
    switch (format) {
    case ExportFormat::wav: return "wav";
    case ExportFormat::aif: return "aif";
    case ExportFormat::mp4: return "mp4";
    case ExportFormat::m4a: return "m4a";
    case ExportFormat::caf: return "caf";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

std::string SXAudioFile::fileType(ExportFormat format)
{
    switch (format) {
    case ExportFormat::wav: return AVFileTypeWAVE;
    case ExportFormat::aif: return AVFileTypeAIFF;
    // Both share one container type and differ only in the extension of the output.
    case ExportFormat::mp4:
    case ExportFormat::m4a: return AVFileTypeAppleM4A;
    case ExportFormat::caf: return AVFileTypeCoreAudioFormat;
    }
    return "";
}

std::shared_ptr<AVURLAsset> SXAudioFile::avAsset() const
{
    return AVURLAsset::assetWithURL(url());
}

void SXAudioFile::exportAsynchronously(const std::string &name, BaseDirectory baseDir, ExportFormat exportFormat,
                                       std::int64_t fromSample, std::int64_t toSample, CompletionHandler callback)
{
    // Ends a request on the caller's thread: logs the message, if there is one, then gives the
    // callback the error and no file.
    const auto refuse = [&](const std::optional<std::string> &message, const NSError &error) {
        if (message) {
            SXLog({*message});
        }
        if (callback) {
            callback(nullptr, error);
        }
    };
    // A request refused before its session is made thus leaves no session here, not the one of an
    // earlier export.
    currentExportSession_.reset();
    std::string ext = fileExt(*this);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Qualified because the parameter `name` hides the method.
    const std::string formatName = SXAudioFile::name(exportFormat);
    const bool compressedSource = ext == "m4a" || ext == "mp4";
    if (!compressedSource && ext != "wav" && ext != "aif" && ext != "caf") {
        return refuse("ERROR: SXAudioFile \"." + ext + "\" is not supported for export.", SXAudioFileCreationError());
    }
    const bool toCompressed = exportFormat == ExportFormat::mp4 || exportFormat == ExportFormat::m4a;
    // Compressed audio goes only to mp4 or m4a, as the passthrough chosen below does not decode
    // it.
    if (compressedSource && !toCompressed) {
        return refuse("ERROR SXAudioFile: cannot export from ." + fileExt(*this) + " to ." + formatName,
                      SXAudioFileCreationError());
    }
    // Passthrough copies the audio without encoding it again: m4a to mp4 and wav to caf use it,
    // while wav to m4a is encoded.
    const std::string preset =
        compressedSource || !toCompressed ? AVAssetExportPresetPassthrough : AVAssetExportPresetAppleM4A;

    const std::int64_t samples = length();
    // An end of zero means the whole file, and a later end is cut to the length: with 44100
    // samples, 0 and 50000 both give 44100.
    const std::int64_t end = toSample == 0 ? samples : std::min(toSample, samples);
    const std::int64_t smaller = std::min(fromSample, samples);
    // The most negative start has no magnitude: refused like any start past the end.
    const std::int64_t start = smaller == std::numeric_limits<std::int64_t>::min() ? end : std::abs(smaller);
    // An empty range is refused as well. A start past the end of the file was cut to the length
    // above, so it fails here too.
    if (start >= end) {
        return refuse("ERROR SXAudioFile export: In time must be less than Out time", SXAudioFileCreationError());
    }

    auto session = AVAssetExportSession::make(avAsset(), preset);
    if (!session) {
        return refuse("ERROR export: cannot create AVAssetExportSession", SXAudioFileCreationError());
    }
    SXLog({"internalExportSession session created"});
    currentExportSession_ = session;

    const std::string file = name.ends_with(formatName) ? name : name + "." + formatName;
    std::filesystem::path output;
    switch (baseDir) {
    case BaseDirectory::temp:
        output = std::filesystem::path(NSTemporaryDirectory()) / file;
        break;
    case BaseDirectory::documents: {
        const auto documents = FileManager::defaultManager().documentsDirectory();
        if (documents.empty()) {
            return refuse(std::nullopt, SXAudioFileCreationError());
        }
        output = documents / file;
        break;
    }
    case BaseDirectory::resources:
        return refuse("ERROR export: cannot create a file in applications resources", SXAudioFileCreationError());
    case BaseDirectory::custom:
        // Custom means the folder of the source file.
        output = url().parent_path() / file;
        break;
    }
    const auto directory = output.parent_path();
    std::error_code error;
    // Export does not create folders, so the destination's parent has to exist.
    if (!std::filesystem::exists(directory, error)) {
        return refuse("ERROR export: directory \"file://" + directory.string() + "/\" doesn't exist",
                      SXAudioFileCreationError());
    }
    // Deleting the "old output" here would delete the very file being exported.
    if (std::filesystem::equivalent(output, url(), error)) {
        return refuse("ERROR export: the output file is the source file", SXAudioFileCreationError());
    }
    // An existing output is replaced: it is deleted here, after all checks on the request and
    // before the session is queued.
    if (std::filesystem::exists(output, error)) {
        SXLog({"Export: Output file already exists, trying to delete..."});
        std::error_code removal;
        if (!std::filesystem::remove(output, removal) || removal) {
            const NSError removalError(NSOSStatusErrorDomain, removal.value(),
                                       {{NSLocalizedDescriptionKey, removal.message()}});
            SXLog({"Error: couldn't delete file \"" + output.string() + "\""});
            SXLog({removalError.localizedDescription()});
            return refuse(std::nullopt, removalError);
        }
        SXLog({"Export: Output file has been deleted"});
    }
    session->setOutputURL(output);
    SXLog({"Exporting to " + output.string()});
    session->setOutputFileType(fileType(exportFormat));
    const auto rate = static_cast<std::int32_t>(processingFormat().sampleRate());
    // Sample positions become times with the sample rate as timescale: samples 22050 to 66150 at
    // 44100 Hz are 0.5 to 1.5 seconds.
    session->setTimeRange(CMTimeRangeFromTimeToTime(CMTimeMake(start, rate), CMTimeMake(end, rate)));
    // The number is taken only after the last possible refusal, so refused requests leave no gaps
    // in the queue. The callback is moved away here, so `refuse` must not be used after this
    // point.
    ExportFactory::queueExportSession(
        std::make_shared<ExportSession>(session, ExportFactory::takeNumber(), std::move(callback)));
}
