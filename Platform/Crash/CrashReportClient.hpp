#pragma once

// The crash-report client an extension starts when its interface loads. Nothing is reported
// here: the client records its start for inspection.

#include <string>
#include <vector>

class CrashReportClient {
  public:
    struct Start {
        std::string secret;
        std::vector<std::string> services;
    };
    /// Records the call.
    static void start(const std::string &secret, const std::vector<std::string> &services);
    /// Every recorded start, oldest first.
    static const std::vector<Start> &starts();
    static void reset();
    /// The name of the client's crash-report service.
    static constexpr const char *crashesService = "Crashes";
};
