#pragma once

#include "Sonorix/MIDI/SXMIDIMessage.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

/// A system-exclusive message as a MIDI file stores it: 0xF0, its length as a variable-length
/// quantity, then that many bytes.
class MIDISysExMessage final : public SXMIDIMessage {
  public:
    /// Absent unless there are at least 3 bytes and the first is 0xF0. Bytes after the
    /// message are not part of it; a message cut short keeps what there is.
    static std::optional<MIDISysExMessage> from(std::span<const std::uint8_t> bytes);

    std::span<const std::uint8_t> data() const noexcept override { return data_; }
    /// The length quantity: the message bytes after it.
    std::size_t length() const noexcept { return length_; }
    /// Bytes the message occupies as declared: 0xF0, the quantity and `length`.
    std::uint64_t declaredSize() const noexcept { return declaredSize_; }
    std::string description() const override;

  private:
    MIDISysExMessage() = default;
    std::vector<std::uint8_t> data_;
    std::size_t length_ = 0;
    std::uint64_t declaredSize_ = 0;
};
