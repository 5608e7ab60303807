#pragma once

// A silent instrument that runs application code: every three-byte MIDI event reaching its
// unit calls `callback` with the status and data bytes on the render thread; `play` and
// `stop` call it at once on the caller's thread.

#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/Nodes/SXNode.hpp"
#include "Sonorix/Sequencing/Sequencer/SXCallbackInstrumentAudioUnit.hpp"

#include <functional>
#include <memory>

class SXCallbackInstrument : public SXPolyphonicNode,
                             public SXComponent<SXCallbackInstrument, SXCallbackInstrumentAudioUnit> {
    struct Key {
        explicit Key() = default;
    };

  public:
    using Callback = SXCallbackInstrumentDSPKernel::Callback;
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("clbk");

    /// Its unit is ready when this returns, unless it could not be made.
    static std::shared_ptr<SXCallbackInstrument> make();
    explicit SXCallbackInstrument(Key) {}
    ~SXCallbackInstrument() override;

    const Callback &callback() const { return callback_; }
    /// Hands the unit the function (when it has one), then keeps it.
    void setCallback(Callback callback);

    using SXPolyphonicNode::play;
    /// Calls back with (0x90, note, velocity): channel and adjustment are not passed on.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double perNoteAdjustment) override;
    /// Calls back with (0x80, note, 0).
    void stop(std::uint8_t noteNumber) override;

    std::shared_ptr<SXCallbackInstrumentAudioUnit> internalAU;

  private:
    Callback callback_ = [](std::uint8_t, std::uint8_t, std::uint8_t) {};
};
