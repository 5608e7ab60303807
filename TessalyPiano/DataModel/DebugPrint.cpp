/*
 * Prefixes diagnostic lines and sends them to a replaceable sink or standard output, with one
 * mutex keeping lines from different threads apart.
 */
#include "TessalyPiano/DataModel/DebugPrint.hpp"

#include <cstdio>
#include <mutex>

namespace {

std::mutex sinkMutex;
std::function<void(const std::string &)> sink;

} // namespace

void debugPrint(const std::string &text)
{
    const std::string line = "deboog: " + text;
    const std::lock_guard lock(sinkMutex);
    if (sink) {
        // The sink runs under the lock, so it must not call debugPrint or setDebugPrintSink
        // itself.
        sink(line);
    } else {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
}

void setDebugPrintSink(std::function<void(const std::string &line)> newSink)
{
    const std::lock_guard lock(sinkMutex);
    sink = std::move(newSink);
}
