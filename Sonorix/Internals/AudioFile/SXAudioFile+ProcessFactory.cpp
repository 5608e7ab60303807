/*
 * Runs an audio file's processing operations in the background and counts them. A public call
 * passes the file, its arguments and the handler to the one ProcessFactory, whose queue function
 * adds the message pieces and a lambda calling the synchronous operation. schedule() numbers the
 * request and puts a block on the queue; the block logs the start, runs the operation, takes the
 * number off the list, logs the outcome and calls the handler. The counts come from that list and
 * the running number, which the callers' threads and the queue share under one mutex.
 */
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXError.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <algorithm>
#include <mutex>
#include <source_location>
#include <vector>

// Runs the files' processing requests one at a time, in the order they came, on one queue.
class SXAudioFile::ProcessFactory {
  public:
    static ProcessFactory &shared()
    {
        // Never deleted, so the `this` held by queued blocks stays valid even while the process
        // exits. The language makes the first initialization safe when several threads arrive at
        // once.
        static ProcessFactory *factory = new ProcessFactory; // lives as long as the process
        return *factory;
    }

    std::int64_t queued()
    {
        std::lock_guard guard(mutex_);
        return std::int64_t(processIDs_.size());
    }
    std::int64_t scheduled()
    {
        std::lock_guard guard(mutex_);
        return lastProcessID_;
    }
    std::int64_t completed()
    {
        std::lock_guard guard(mutex_);
        // Both values are read under one lock, so they belong together: with 5 numbers given out
        // and 2 still in the list, 3 requests are completed.
        return lastProcessID_ - std::int64_t(processIDs_.size());
    }

    void queueNormalizeAsyncProcess(std::shared_ptr<SXAudioFile> sourceFile, BaseDirectory baseDir, std::string name,
                                    float newMaxLevel, CompletionHandler completionHandler)
    {
        // The lambda copies the directory, name and level, because it runs after this function has
        // returned. source_location::current() is called here, so all log lines of the request
        // name this place and not the caller's.
        schedule(std::move(sourceFile), std::move(completionHandler), std::source_location::current(),
                 {"Beginning Normalizing file \"", "\" (process #"},
                 {"Completed Normalizing file \"", "\" -> \"", "\" (process #"},
                 {"Failed Normalizing file \"", "\" -> Error: \"", "\" (process #"},
                 [=](SXAudioFile &file) { return file.normalized(baseDir, name, newMaxLevel); });
    }

    void queueReverseAsyncProcess(std::shared_ptr<SXAudioFile> sourceFile, BaseDirectory baseDir, std::string name,
                                  CompletionHandler completionHandler)
    {
        schedule(std::move(sourceFile), std::move(completionHandler), std::source_location::current(),
                 {"Beginning Reversing file \"", "\" (process #"}, {"Completed Reversing file", "->", "(process #"},
                 {"Failed Reversing file \"", "\" -> Error: \"", "\" (process #"},
                 [=](SXAudioFile &file) { return file.reversed(baseDir, name); });
    }

    void queueAppendAsyncProcess(std::shared_ptr<SXAudioFile> sourceFile, std::shared_ptr<SXAudioFile> appendedFile,
                                 BaseDirectory baseDir, std::string name, CompletionHandler completionHandler)
    {
        // The lambda's copy of appendedFile keeps the second file alive until the block has run.
        // The pointer is dereferenced on the queue, so it must not be null.
        schedule(std::move(sourceFile), std::move(completionHandler), std::source_location::current(),
                 {"Beginning Appending file \"", "\" (process #"},
                 {"Completed Appending file \"", "\" ->\"", "\" (process #"},
                 {"Failed Appending file \"", "\" ->Error: \"", "\" (process #"},
                 [=](SXAudioFile &file) { return file.appendedBy(*appendedFile, baseDir, name); });
    }

    void queueExtractAsyncProcess(std::shared_ptr<SXAudioFile> sourceFile, std::int64_t fromSample,
                                  std::int64_t toSample, BaseDirectory baseDir, std::string name,
                                  CompletionHandler completionHandler)
    {
        schedule(std::move(sourceFile), std::move(completionHandler), std::source_location::current(),
                 {"Beginning Extracting from file \"", "\" (process #"},
                 {"Completed Extracting from file \"", "\" -> \"", "\" (process #"},
                 {"Failed Extracting from file \"", "\" -> Error: \"", "\" (process #"},
                 [=](SXAudioFile &file) { return file.extracted(fromSample, toSample, baseDir, name); });
    }

  private:
    // The pieces around the names and numbers of one kind's three messages.
    struct Begin {
        // The pointers refer to string literals, which outlive any queued block, so copying the
        // struct copies enough. For a.caf as request 3, normalizing logs: Beginning Normalizing
        // file "a.caf" (process #3).
        const char *head, *tail;
    };
    struct Outcome {
        const char *head, *middle, *tail;
    };
    using Operation = std::function<std::shared_ptr<SXAudioFile>(SXAudioFile &)>;

    ProcessFactory() : processQueue_("SXAudioFileProcessQueue") {}

    void schedule(std::shared_ptr<SXAudioFile> source, CompletionHandler handler, std::source_location place,
                  Begin begin, Outcome completion, Outcome failure, Operation operation)
    {
        std::int64_t number = 0;
        {
            std::lock_guard guard(mutex_);
            // The number is taken and listed under the same lock, so no count can see one without
            // the other. Numbers start at 0; the first request gets 0 and leaves lastProcessID_ at
            // 1.
            number = lastProcessID_++;
            processIDs_.push_back(number);
        }
        // The block owns the source, the handler and the operation, so the caller may drop its own
        // references at once. It works on the caller's file object, filling its caches, so other
        // threads must leave that object alone until the handler is called.
        processQueue_.async([this, source = std::move(source), handler = std::move(handler), place, begin,
                             completion, failure, operation = std::move(operation), number] {
            const std::string sourceName = fileNamePlusExtension(*source);
            const std::string tail = std::to_string(number) + ")";
            log(begin.head + sourceName + begin.tail + tail, place);
            std::shared_ptr<SXAudioFile> result;
            std::optional<NSError> error;
            try {
                result = operation(*source);
            } catch (const NSError &thrown) {
                // An NSError reaches the handler unchanged; any other standard exception becomes
                // SXError::Unexplained and its text is lost.
                error = thrown;
            } catch (const std::exception &) {
                error = makeError(SXError::Unexplained);
            }
            {
                // The number goes before the handler is called, so a handler asking for the counts
                // finds its own request completed. The lock must also be released by then: the
                // mutex is not recursive, and a handler that reads a count or queues another
                // request would deadlock.
                std::lock_guard guard(mutex_);
                processIDs_.erase(std::find(processIDs_.begin(), processIDs_.end(), number));
            }
            if (result) {
                log(completion.head + sourceName + completion.middle + fileNamePlusExtension(*result) +
                        completion.tail + tail,
                    place);
            } else {
                // An operation that returned null without throwing still counts as failed, and
                // gets an error so that the handler never receives two empty values.
                if (!error) {
                    error = SXAudioFileCreationError();
                }
                log(failure.head + sourceName + failure.middle + error->description() + failure.tail + tail, place);
            }
            // The handler runs on the processing queue itself, so a slow one holds up the requests
            // behind it.
            if (handler) {
                handler(result, result ? std::nullopt : error);
            }
        });
    }

    static void log(const std::string &message, const std::source_location &place)
    {
        SXLog({message}, SXLogCategory::general(), OSLogType::info, place);
    }

    std::mutex mutex_; // guards the two below
    // Numbers of the requests waiting or running; a number leaves whether its operation succeeded
    // or failed.
    std::vector<std::int64_t> processIDs_;
    // The number the next request will get, which is also how many were ever scheduled.
    std::int64_t lastProcessID_ = 0;
    DispatchQueue processQueue_;
};

std::int64_t SXAudioFile::queuedAsyncProcessCount()
{
    return ProcessFactory::shared().queued();
}

std::int64_t SXAudioFile::scheduledAsyncProcessesCount()
{
    return ProcessFactory::shared().scheduled();
}

std::int64_t SXAudioFile::completedAsyncProcessesCount()
{
    return ProcessFactory::shared().completed();
}

void SXAudioFile::normalizeAsynchronously(BaseDirectory baseDir, const std::string &name, float newMaxLevel,
                                          CompletionHandler completionHandler)
{
    // shared_from_this() throws std::bad_weak_ptr for a file that no shared pointer owns; nothing
    // has been scheduled by then. The name is copied into the request, so the caller's string may
    // go away.
    ProcessFactory::shared().queueNormalizeAsyncProcess(shared_from_this(), baseDir, name, newMaxLevel,
                                                        std::move(completionHandler));
}

void SXAudioFile::reverseAsynchronously(BaseDirectory baseDir, const std::string &name,
                                        CompletionHandler completionHandler)
{
    ProcessFactory::shared().queueReverseAsyncProcess(shared_from_this(), baseDir, name, std::move(completionHandler));
}

void SXAudioFile::appendAsynchronously(std::shared_ptr<SXAudioFile> file, BaseDirectory baseDir,
                                       const std::string &name, CompletionHandler completionHandler)
{
    ProcessFactory::shared().queueAppendAsyncProcess(shared_from_this(), std::move(file), baseDir, name,
                                                     std::move(completionHandler));
}

void SXAudioFile::extractAsynchronously(std::int64_t fromSample, std::int64_t toSample, BaseDirectory baseDir,
                                        const std::string &name, CompletionHandler completionHandler)
{
    ProcessFactory::shared().queueExtractAsyncProcess(shared_from_this(), fromSample, toSample, baseDir, name,
                                                      std::move(completionHandler));
}
