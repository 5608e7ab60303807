#pragma once

// One control per piano parameter: the platform parameter that the host, the panels and MIDI
// learn share, published on 0 … 1 whatever the engine range.

#include "Platform/AudioToolbox/AUParameters.hpp"
#include "TessalyPiano/AudioUnit/BaseParameter.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TessalyPianoParameter {
  public:
    explicit TessalyPianoParameter(BaseParameter baseParameter);
    virtual ~TessalyPianoParameter() = default;

    BaseParameter baseParameter;
    /// The uid of the instrument the control belongs to; set by its owner.
    std::string instrumentID;
    /// Controllers assigned by MIDI learn (main thread).
    const std::vector<std::uint8_t> &midiControllers() const { return midiControllers_; }
    /// Replaces the list and publishes it for the render thread.
    void setMidiControllers(std::vector<std::uint8_t> controllers);
    /// Whether a controller moves the parameter; lock-free, for any thread.
    bool answersController(std::uint8_t controller) const noexcept;
    /// A normalized default replacing the table's.
    std::optional<float> defaultOverride;
    /// A placeholder until createParameter replaces it.
    std::shared_ptr<AUParameter> param;

    virtual std::string displayName() const;
    /// Makes the published parameter (identifier "tessalyPiano" + key, range 0 … 1) and sets
    /// its value.
    virtual void createParameter(float value);
    /// The override when there is one, else the table's default.
    virtual float defaultValue() const;

  private:
    std::vector<std::uint8_t> midiControllers_;
    // The list as a 128-bit set: the render thread reads it while the main thread learns.
    std::array<std::atomic<std::uint64_t>, 2> controllerMask_{};
};
