#pragma once

// Reading packets and packet lists: a list yields its packets in place, a packet yields the
// events of the messages it holds, gathering a system-exclusive message across packets in
// the process's gathering state.

#include "Platform/CoreMIDI/MIDIPacket.hpp"
#include "Sonorix/MIDI/SXMIDIEvent.hpp"

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

/// A packet's time stamp, length and valid bytes, the rest of its data area zero. Safe for a
/// packet inside a list, whose area may end with its valid bytes.
MIDIPacket SXMIDIPacketCopy(const MIDIPacket &packet) noexcept;

/// The events of one packet, one by one. Works on a copy taken when it is made.
class SXMIDIPacketReader {
  public:
    explicit SXMIDIPacketReader(const MIDIPacket &packet) noexcept;

    /// The next event, or nothing once the packet's messages are read (for good).
    std::optional<SXMIDIEvent> next();

    /// Every remaining event.
    std::vector<SXMIDIEvent> all();

  private:
    friend class SXMIDIEvent;

    struct SysExOpening {
        SXMIDIEvent event;    ///< the whole message when it ends here, else empty
        std::size_t consumed; ///< bytes that belong to it
    };
    /// Opens a system-exclusive message from `bytes` (0xF0 first) to the end of a packet.
    static SysExOpening openSysEx(std::span<const std::uint8_t> bytes, MIDITimeStamp timeStamp);

    std::optional<SXMIDIEvent> continueSysEx();

    MIDITimeStamp timeStamp_;
    std::size_t length_;
    std::size_t position_ = 0;
    bool ended_ = false;
    std::array<std::uint8_t, 256> data_;
};

/// A packet list's packets, in order, read in place.
class SXMIDIPackets {
  public:
    explicit SXMIDIPackets(const MIDIPacketList &list) noexcept : list_(&list) {}

    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = MIDIPacket;
        using difference_type = std::ptrdiff_t;
        using pointer = const MIDIPacket *;
        using reference = const MIDIPacket &;

        iterator() = default;
        iterator(const MIDIPacket *packet, std::uint32_t remaining) : packet_(packet), remaining_(remaining)
        {
        }
        reference operator*() const { return *packet_; }
        pointer operator->() const { return packet_; }
        iterator &operator++()
        {
            if (--remaining_ > 0)
                packet_ = MIDIPacketNext(packet_);
            return *this;
        }
        iterator operator++(int)
        {
            auto before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const iterator &a, const iterator &b) { return a.remaining_ == b.remaining_; }

      private:
        const MIDIPacket *packet_ = nullptr;
        std::uint32_t remaining_ = 0;
    };

    std::uint32_t count() const noexcept { return list_->numPackets; }
    iterator begin() const { return {&list_->packet[0], list_->numPackets}; }
    iterator end() const { return {}; }

  private:
    const MIDIPacketList *list_;
};
