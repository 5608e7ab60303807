/*
 * Builds small WAVE files byte by byte, writes them to a scratch folder and checks whether
 * `sp::waveChunkFault` names the chunk at fault or lets the file pass. The helpers nest: `number`
 * writes a size, `chunk` puts an id and size before a body, and `wave` wraps the chunks in a file
 * header. Headers that must lie about their size are joined by hand instead. Files that pass are
 * then opened with libsndfile, to confirm that the sound is found or that the library refuses the
 * file itself.
 */
#include "Sonorix/DSP/WaveChunks.hpp"

#include "support/SoundFiles.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Byte i of the value, counted from the least significant, goes to place i, or to 3 − i in
// big-endian order: 44100 (0xAC44) becomes 44 AC 00 00 or 00 00 AC 44.
std::string number(std::uint32_t value, bool bigEndian)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[std::size_t(bigEndian ? 3 - i : i)] = char((value >> (8 * i)) & 0xff);
    }
    return bytes;
}

// The size field counts the body alone, without the zero byte that pads an odd body so that the
// next chunk starts at an even offset. A 7-byte body states 7 but takes 4 + 4 + 7 + 1 = 16 bytes.
std::string chunk(const char *id, const std::string &body, bool bigEndian = false)
{
    std::string bytes = std::string(id, 4) + number(std::uint32_t(body.size()), bigEndian) + body;
    return body.size() % 2 ? bytes + '\0' : bytes;
}

// The size counts the four bytes of "WAVE" and the chunks, but not the form and the size field
// themselves.
std::string wave(const char *form, const std::string &chunks, bool bigEndian = false)
{
    return std::string(form, 4) + number(std::uint32_t(4 + chunks.size()), bigEndian) + "WAVE" + chunks;
}

/// Mono 16-bit PCM at 44.1 kHz.
std::string format(bool bigEndian = false)
{
    const auto half = [bigEndian](std::uint16_t v) {
        return bigEndian ? std::string{char(v >> 8), char(v & 0xff)} : std::string{char(v & 0xff), char(v >> 8)};
    };
    // In order: PCM, one channel, frames per second, bytes per second (44100 × 2), bytes per
    // frame, bits per sample.
    return chunk("fmt ", half(1) + half(1) + number(44100, bigEndian) + number(88200, bigEndian) + half(2) + half(16),
                 bigEndian);
}

const std::string kSound(8, '\x10'); // four frames

std::string info(bool bigEndian = false)
{
    // The explicit lengths 7 and 12 keep the closing zero of each text, which a string made from
    // the bare literal would drop.
    return chunk("LIST", "INFO" + chunk("INAM", std::string("A sine\0", 7), bigEndian) +
                             chunk("ICMT", std::string("Half scale.\0", 12), bigEndian), bigEndian);
}

} // namespace

TEST(WaveChunks, RefusesWhatTheFileLibraryWouldLoopOnAndPassesWholeFiles)
{
    sxtest::ScratchFolder folder;
    const std::string labels = chunk("LIST", "adtl" + chunk("labl", number(1, false) + std::string("Start\0", 6)));
    // An RF64 file puts 0xFFFFFFFF in its 32-bit size fields and the real sizes here, as 64-bit
    // numbers: 8 bytes of sound, then 4 frames, then an empty table.
    const std::string ds64 = chunk("ds64", std::string(8, '\0') + std::string("\x08\0\0\0\0\0\0\0", 8) +
                                               std::string("\x04\0\0\0\0\0\0\0", 8) + number(0, false));
    // A LIST whose title claims two bytes more than the LIST holds.
    std::string overlong = info();
    // Offset 16 is the title's size, after "LIST", its size, "INFO" and "INAM". With 9 for 7, a
    // reader following the sizes looks for the next entry at offset 30, not 28, and takes the
    // middle of its header for an id and a huge size.
    overlong.replace(16, 4, number(9, false));
    struct Case {
        std::string what;
        std::string bytes;
        const char *fault; // what the refusal names; none where the file passes
        bool read = true;  // what passes, the file library reads (or refuses itself)
    };
    // What follows a fault decides some cases. A runaway LIST is refused after a sound of true
    // size, but passes after one claiming 4096 bytes, which already reaches past the end of the
    // file. `substr(12)` drops the file header, so that only the chunks are appended.
    std::vector<Case> cases = {
        {"a LIST INFO chunk before the sound", wave("RIFF", format() + info() + chunk("data", kSound)), nullptr},
        {"the same, big-endian", wave("RIFX", format(true) + info(true) + chunk("data", kSound, true), true), nullptr},
        {"a LIST adtl chunk of labels after the sound", wave("RIFF", format() + chunk("data", kSound) + labels),
         nullptr},
        {"an RF64 file with a LIST INFO chunk",
         "RF64" + number(0xFFFFFFFF, false) + "WAVE" + ds64 + format() + info() + "data" + number(0xFFFFFFFF, false) +
             kSound,
         nullptr},
        {"a never-closed file", "RIFF" + number(8, false) + "WAVE" + format() + info() + "data" + number(0, false) +
                                     kSound + kSound + kSound + kSound,
         nullptr},
        {"sound that claims more than the file, then a runaway LIST",
         wave("RIFF", format() + "data" + number(4096, false) + kSound +
                          sxtest::wavsWithRunawayListEntries()[2].second.substr(12)),
         nullptr},
        {"the sound inside a LIST that runs past the end",
         wave("RIFF", format() + "LIST" + number(40, false) + "INFO" + chunk("data", kSound)), nullptr},
        {"the sound inside a LIST that claims more than the whole file",
         wave("RIFF", format() + "LIST" + number(0x7FFFFFFF, false) + "INFO" + chunk("data", kSound)),
         "\"LIST\" chunk runs past the end"},
        {"a title that runs past its LIST", wave("RIFF", format() + overlong + chunk("data", kSound)), "\"LIST\""},
        {"a runaway LIST after the sound",
         wave("RIFF", format() + chunk("data", kSound) + sxtest::wavsWithRunawayListEntries()[2].second.substr(12)),
         "\"LIST\""},
        {"a chunk before the sound that runs past the end",
         wave("RIFF", format() + "JUNK" + number(1000, false) + kSound), "\"JUNK\" chunk runs past the end"},
        {"an AIFF header", "FORM" + number(4, true) + "AIFF", nullptr, false},
        // The library stops at a name that is no name; then it has no sound.
        {"a name that is no name before the sound",
         wave("RIFF", format() + "\x01\x01\x01\x01" + number(1000, false) + chunk("data", kSound)), nullptr, false},
    };
    for (const auto &[name, bytes] : sxtest::wavsWithRunawayListEntries()) {
        cases.push_back({name, bytes, "\"LIST\" chunk's entries run past its end"});
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const auto path = folder.path() / ("case" + std::to_string(i) + ".wav");
        sxtest::writeBytes(path, c.bytes);
        const auto fault = sp::waveChunkFault(path.c_str());
        if (c.fault) {
            EXPECT_TRUE(fault && fault->find(c.fault) != std::string::npos) << c.what << ": " << fault.value_or("none");
            // A refused file must not reach `sf_open`, which might never return from it.
            continue;
        }
        EXPECT_FALSE(fault) << c.what << ": " << *fault;
        SF_INFO info{};
        SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
        // With no file open, `sf_strerror(nullptr)` tells why the last open failed.
        EXPECT_EQ(file != nullptr && info.frames >= 4, c.read) << c.what << ": " << sf_strerror(nullptr);
        if (file) {
            sf_close(file);
        }
    }
    // A file that is not there is no chunk fault; the error is left to whoever opens it.
    EXPECT_FALSE(sp::waveChunkFault((folder.path() / "absent.wav").c_str()));
}
