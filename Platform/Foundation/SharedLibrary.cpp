/*
 * Opens libraries by name and searches them for symbols in the order given; names that fail to
 * open are skipped.
 */
#include "Platform/Foundation/SharedLibrary.hpp"

#include <dlfcn.h>

SharedLibrary::SharedLibrary(const std::vector<std::string> &sonames)
{
    for (const std::string &soname : sonames) {
        names_ += (names_.empty() ? "" : ", ") + soname;
        void *handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char *why = dlerror();
            // Only the first failure is kept. It may be set even though another library opened.
            if (error_.empty()) {
                error_ = why ? why : "cannot open " + soname;
            }
            continue;
        }
        handles_.push_back(handle);
    }
}

SharedLibrary::~SharedLibrary()
{
    for (void *handle : handles_) {
        dlclose(handle);
    }
}

// Addresses must not be used after this object is destroyed, since its destructor closes the
// libraries.
void *SharedLibrary::symbol(const char *name) const noexcept
{
    for (void *handle : handles_) {
        if (void *address = dlsym(handle, name)) {
            return address;
        }
    }
    return nullptr;
}
