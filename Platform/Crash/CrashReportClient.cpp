/*
 * Keeps starts in one function-local static list, built on first use; `starts` returns a reference
 * to it, so a later `reset` empties what its caller sees.
 */
#include "Platform/Crash/CrashReportClient.hpp"

namespace {
std::vector<CrashReportClient::Start> &recorded()
{
    static std::vector<CrashReportClient::Start> starts;
    return starts;
}
} // namespace

void CrashReportClient::start(const std::string &secret, const std::vector<std::string> &services)
{
    recorded().push_back({secret, services});
}

const std::vector<CrashReportClient::Start> &CrashReportClient::starts() { return recorded(); }

void CrashReportClient::reset() { recorded().clear(); }
