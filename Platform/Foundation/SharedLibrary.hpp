#pragma once

// A system library opened when first needed. A program that never reaches it starts without
// mapping and relocating it and everything it pulls in (FFmpeg alone brings over a hundred
// libraries, tens of milliseconds at every start).

#include <string>
#include <vector>

class SharedLibrary {
  public:
    /// Opens each library by the name the dynamic loader knows ("libavformat.so.59").
    explicit SharedLibrary(const std::vector<std::string> &sonames);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    /// The function of that name in the first library holding it; null when none does.
    void *symbol(const char *name) const noexcept;
    /// Every library opened and every symbol asked for found.
    bool loaded() const noexcept { return error_.empty(); }
    /// Why not, for an error message.
    const std::string &error() const noexcept { return error_; }

    /// Looks the function up as `symbol` does, typed; a missing one is remembered in `error`.
    template <class Function> Function *function(const char *name)
    {
        void *address = symbol(name);
        if (address == nullptr && error_.empty()) {
            error_ = std::string("no ") + name + " in " + names_;
        }
        return reinterpret_cast<Function *>(address);
    }

  private:
    std::vector<void *> handles_;
    std::string names_;
    std::string error_;
};
