/*
 * Helpers that turn byte lists into MIDI packets and messages back into byte lists, with a fixture
 * that closes any system-exclusive gathering around each test, because that state is shared by the
 * whole process.
 */
#pragma once

#include "Platform/CoreMIDI/MIDIPacket.hpp"
#include "Sonorix/MIDI/SXMIDIBytes.hpp"
#include "Sonorix/MIDI/SXMIDIEvent.hpp"
#include "Sonorix/MIDI/SXMIDISysExState.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const SXMIDIMessage &message)
{
    auto data = message.data();
    return {data.begin(), data.end()};
}

inline MIDIPacket packetOf(const Bytes &bytes, MIDITimeStamp timeStamp = 0)
{
    // Zeroed first, so data past the length reads as zero. The bytes must fit the packet's
    // 256-byte data array.
    MIDIPacket packet{};
    packet.timeStamp = timeStamp;
    packet.length = static_cast<std::uint16_t>(bytes.size());
    std::memcpy(packet.data, bytes.data(), bytes.size());
    return packet;
}

/// Every test starts and ends with no system-exclusive message being gathered.
class MIDIGatheringTest : public ::testing::Test {
  protected:
    void SetUp() override { SXMIDISysExState::shared().stopReceivingSysEx(); }
    void TearDown() override { SXMIDISysExState::shared().stopReceivingSysEx(); }
    static bool gathering() { return SXMIDISysExState::shared().isReceivingSysEx(); }
    static Bytes gathered() { return SXMIDISysExState::shared().incomingSysEx(); }
};
