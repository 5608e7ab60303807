#pragma once

// The toolkit's state is process-wide: its sample rate, its raw-wave path and the list of
// objects told of a rate change, which every instrument joins when built and leaves when
// destroyed. Kernels touch any of it only under `SXToolkit::lock()`, and only while setting
// up (never on the render thread).

#include <stk/Stk.h>

#include <span>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

namespace SXToolkit {

std::mutex &lock();

/// Destroys an instrument under the lock.
struct Release {
    template <class Instrument> void operator()(Instrument *instrument) const noexcept
    {
        const std::lock_guard guard(lock());
        delete instrument;
    }
};
template <class Instrument> using Owned = std::unique_ptr<Instrument, Release>;

/// Caller holds the lock. Makes a new folder under the temporary directory, writes the named
/// raw waves there (atomically, unless the first is there already) and points the toolkit at
/// it. A folder that cannot be made is logged; the toolkit is pointed at it anyway, so that
/// the instrument built next finds nothing and stays silent.
void prepareRawWaves(std::span<const std::string_view> files);
/// Writes the named raw waves into the folder, each atomically, unless the first is there
/// already; a failed write is left unreported, as the platform's atomic write leaves it.
void writeRawWaves(const std::filesystem::path &folder, std::span<const std::string_view> files);

/// Caller holds the lock. An instrument whose construction the toolkit refuses (a raw wave it
/// cannot read, say) is none.
template <class Instrument, class... Arguments> Instrument *build(Arguments &&...arguments) noexcept
{
    try {
        return new Instrument(std::forward<Arguments>(arguments)...);
    } catch (const stk::StkError &) {
        return nullptr;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

} // namespace SXToolkit
