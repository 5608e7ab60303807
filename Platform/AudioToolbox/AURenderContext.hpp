#pragma once

// Which engine render cycle and which unit's render the calling thread is inside. MIDI that
// one unit sends another from its render then lands in the target's next cycle, whether the
// target renders before or after the sender in the engine's order.

#include <cstdint>

class AUAudioUnit;

namespace AURenderContext {

/// The engine cycle running on this thread; 0 outside any.
std::uint64_t cycle() noexcept;
/// The unit whose render is running on this thread, innermost first; null outside any.
const AUAudioUnit *unit() noexcept;

/// Whether the render on this thread runs faster than real time: an offline render, or a pull
/// from outside the render cycle on its caller's thread. Nothing times such a render, so what
/// it needs may be waited for.
bool fasterThanRealTime() noexcept;

/// Marks what runs inside it as faster than real time when `fast` (an outer mark stays).
class PaceScope {
  public:
    explicit PaceScope(bool fast) noexcept;
    ~PaceScope();
    PaceScope(const PaceScope &) = delete;
    PaceScope &operator=(const PaceScope &) = delete;

  private:
    bool outer_;
};

/// One engine cycle, numbered afresh; nested cycles (an engine inside a unit) restore the outer.
class CycleScope {
  public:
    CycleScope() noexcept;
    ~CycleScope();
    CycleScope(const CycleScope &) = delete;
    CycleScope &operator=(const CycleScope &) = delete;

  private:
    std::uint64_t outer_;
};

class UnitScope {
  public:
    explicit UnitScope(const AUAudioUnit *unit) noexcept;
    ~UnitScope();
    UnitScope(const UnitScope &) = delete;
    UnitScope &operator=(const UnitScope &) = delete;

  private:
    const AUAudioUnit *outer_;
};

} // namespace AURenderContext
