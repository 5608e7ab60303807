#pragma once

#include <string>

/// Facts about the running process.
class ProcessInfo {
  public:
    static ProcessInfo &processInfo();

    /// A string no other call, in this process or another, returns: a fresh random UUID with
    /// the process id, safe as a file name.
    std::string globallyUniqueString() const;

  private:
    ProcessInfo() = default;
};
