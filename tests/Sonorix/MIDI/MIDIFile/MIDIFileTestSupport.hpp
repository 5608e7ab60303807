#pragma once

// Writing small MIDI files for the reader to read.

#include "Platform/CoreMIDI/MIDITesting.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/MIDI/SXMIDI.hpp"
#include "support/TestSupport.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace midifile {

using Bytes = std::vector<std::uint8_t>;

inline Bytes chunk(const std::string &type, const Bytes &data)
{
    Bytes bytes(type.begin(), type.end());
    auto length = static_cast<std::uint32_t>(data.size());
    for (int shift : {24, 16, 8, 0})
        bytes.push_back(static_cast<std::uint8_t>(length >> shift));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

inline Bytes header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division)
{
    return chunk("MThd", {std::uint8_t(format >> 8), std::uint8_t(format), std::uint8_t(tracks >> 8),
                          std::uint8_t(tracks), std::uint8_t(division >> 8), std::uint8_t(division)});
}

inline Bytes track(const Bytes &events)
{
    return chunk("MTrk", events);
}

/// A delta time as a variable-length quantity.
inline Bytes delta(std::uint32_t ticks)
{
    Bytes bytes{std::uint8_t(ticks & 0x7F)};
    while (ticks >>= 7)
        bytes.insert(bytes.begin(), std::uint8_t(0x80 | (ticks & 0x7F)));
    return bytes;
}

/// An event after `ticks`: its delta time, then its bytes.
inline Bytes event(std::uint32_t ticks, const Bytes &message)
{
    Bytes bytes = delta(ticks);
    bytes.insert(bytes.end(), message.begin(), message.end());
    return bytes;
}

inline Bytes join(const std::vector<Bytes> &parts)
{
    Bytes all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline std::filesystem::path write(const sxtest::ScratchFolder &folder, const std::string &name,
                                   const Bytes &bytes)
{
    auto path = folder.path() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

/// Leaves the shared MIDI manager's ports and listeners as it found them (note maps open ports
/// and register tempo listeners there).
struct SharedMIDIScope {
    SharedMIDIScope() : midi(SXManager::midi()), listenersBefore(*midi->listeners()) {}
    ~SharedMIDIScope()
    {
        midi->destroyVirtualPorts();
        midi->setListeners(listenersBefore);
        MIDITestWaitUntilIdle();
    }
    std::shared_ptr<SXMIDI> midi;
    SXMIDI::Listeners listenersBefore;
};

} // namespace midifile
