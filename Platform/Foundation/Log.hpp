#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum class OSLogType { defaultType, info, debug, error, fault };

std::string describe(OSLogType type);

/// A log object: where records go, named by subsystem and category.
class OSLog {
  public:
    OSLog(std::string subsystem, std::string category)
        : subsystem_(std::move(subsystem)), category_(std::move(category))
    {
    }
    const std::string &subsystem() const { return subsystem_; }
    const std::string &category() const { return category_; }

  private:
    std::string subsystem_;
    std::string category_;
};

struct LogRecord {
    std::string subsystem;
    std::string category;
    OSLogType type = OSLogType::defaultType;
    std::string message;
};

/// Writes one record to the current sink. Without a sink installed, errors and faults go to
/// the standard error stream and the rest is dropped.
void os_log(const OSLog &log, OSLogType type, const std::string &message);

/// The platform's plain log line: an error record of the "NSLog" subsystem.
void NSLog(const std::string &message);

/// Replaces the process's log sink; an empty function restores the default. Returns the
/// previous sink.
using LogSink = std::function<void(const LogRecord &)>;
LogSink setLogSink(LogSink sink);

/// Collects every record written while it lives (tests).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<LogRecord> records() const;
    /// The messages only, in order.
    std::vector<std::string> messages() const;
    void clear();

  private:
    // Shared with the sink: a thread that took the sink just before the capture ended still
    // writes into live records.
    struct State {
        std::mutex mutex;
        std::vector<LogRecord> records;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    LogSink previous_;
};
