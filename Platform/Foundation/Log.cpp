/*
 * Routes log records to one replaceable process-wide sink, or to standard error when none is
 * installed. `os_log` takes its own reference to the sink under the mutex and calls it after
 * unlocking. LogCapture uses the same switch: it installs a sink that stores records and puts the
 * previous one back when destroyed, so nested captures must end in reverse order.
 */
#include "Platform/Foundation/Log.hpp"

#include <cstdio>
#include <memory>

namespace {

std::mutex sinkMutex;
std::shared_ptr<const LogSink> currentSink;

void writeToStandardError(const LogRecord &record)
{
    if (record.type != OSLogType::error && record.type != OSLogType::fault) {
        return;
    }
    std::fprintf(stderr, "[%s:%s] %s: %s\n", record.subsystem.c_str(), record.category.c_str(),
                 describe(record.type).c_str(), record.message.c_str());
}

} // namespace

std::string describe(OSLogType type)
{
    switch (type) {
    case OSLogType::defaultType:
        return "default";
    case OSLogType::info:
        return "info";
    case OSLogType::debug:
        return "debug";
    case OSLogType::error:
        return "error";
    case OSLogType::fault:
        return "fault";
    }
    // Reached only for a value outside the enumerators.
    return "default";
}

void os_log(const OSLog &log, OSLogType type, const std::string &message)
{
    std::shared_ptr<const LogSink> sink;
    {
        // The copied pointer keeps the sink alive if another thread replaces it during the call.
        // Because the lock is released first, a sink may itself log or call setLogSink; several
        // threads may also run it at once, so a sink with state needs its own locking.
        std::lock_guard guard(sinkMutex);
        sink = currentSink;
    }
    const LogRecord record{log.subsystem(), log.category(), type, message};
    if (sink) {
        (*sink)(record);
    } else {
        writeToStandardError(record);
    }
}

LogSink setLogSink(LogSink sink)
{
    std::lock_guard guard(sinkMutex);
    LogSink previous = currentSink ? *currentSink : LogSink{};
    currentSink = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
    return previous;
}

LogCapture::LogCapture()
{
    previous_ = setLogSink([state = state_](const LogRecord &record) {
        std::lock_guard guard(state->mutex);
        state->records.push_back(record);
    });
}

LogCapture::~LogCapture()
{
    setLogSink(std::move(previous_));
}

std::vector<LogRecord> LogCapture::records() const
{
    std::lock_guard guard(state_->mutex);
    return state_->records;
}

std::vector<std::string> LogCapture::messages() const
{
    std::lock_guard guard(state_->mutex);
    std::vector<std::string> out;
    for (const auto &record : state_->records) {
        out.push_back(record.message);
    }
    return out;
}

void LogCapture::clear()
{
    std::lock_guard guard(state_->mutex);
    state_->records.clear();
}

void NSLog(const std::string &message)
{
    static const OSLog log("NSLog", "default");
    os_log(log, OSLogType::error, message);
}
