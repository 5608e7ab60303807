#pragma once

#include <cstdint>
#include <span>
#include <string>

/// The common face of every MIDI message value: its bytes and a readable description.
class SXMIDIMessage {
  public:
    virtual ~SXMIDIMessage() = default;
    virtual std::span<const std::uint8_t> data() const noexcept = 0;
    virtual std::string description() const = 0;

  protected:
    SXMIDIMessage() = default;
    SXMIDIMessage(const SXMIDIMessage &) = default;
    SXMIDIMessage &operator=(const SXMIDIMessage &) = default;
};
