#pragma once

// Sound files that tests write for the readers under test: a sine WAV (also with a LIST INFO
// chunk), damaged WAVs, and a SoundFont bank whose presets each play one looped sine.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace sxtest {

/// A mono 32-bit float WAV of a sine at `frequency`, amplitude 0.5.
void writeSineWav(const std::filesystem::path &path, double frequency, double seconds, double sampleRate = 44100);
/// The same with a LIST INFO chunk (a title and a comment) before its sound, as the file library
/// writes one.
void writeSineWavWithInfo(const std::filesystem::path &path, double frequency, double seconds,
                          double sampleRate = 44100);

/// WAV files on which the file library's header parser never returns: an entry of their LIST
/// chunk claims gigabytes, which wraps the parser's count back over the same bytes. An RF64
/// file, the same as a RIFF file, and the RF64 file with its LIST's own size cut to the file.
/// Each is its name and its bytes.
std::vector<std::pair<std::string, std::string>> wavsWithRunawayListEntries();
/// Small WAV files, one of each kind of damage, on which the file library's header parser never
/// returns: it steps (over a second format chunk, a short fact, an odd acid, a short smpl, an
/// exif block, a ds64 table of 2^31 entries) to a LIST entry whose size wraps its count. None
/// holds a sound chunk. Each is its name and its bytes.
std::vector<std::pair<std::string, std::string>> wavsThatHangTheFileLibrary();
/// A file's bytes from their hexadecimal digits.
std::string fromHex(const char *hex);
/// Files whose bytes hold fewer frames than the file library would yield: an NMS ADPCM WAV whose
/// sound is not a whole number of blocks (116 bytes), and a W64 GSM 6.10 file named as a WAV whose
/// header claims 338,311,272,960 frames (177 bytes). Each is its name and its bytes.
std::vector<std::pair<std::string, std::string>> filesClaimingMoreThanTheirBytes();
/// A W64 GSM 6.10 file (177 bytes) whose sound chunk claims 2^63 bytes: reading it, the file
/// library asks to seek back by that much, to before the file's start. It reads 320 frames.
std::string w64WhoseSoundClaims2To63Bytes();
/// A stereo MP3 of 0.05 s as a common command-line recorder writes it: the file library estimates
/// 3,461 frames and decodes 3,456.
std::string mp3WhoseCountIsAnEstimate();
/// 1,024 bytes of headerless VOX ADPCM, (i * 37 + 11) & 255: 2,048 frames, whose decoder hands
/// over a frame more than an odd count asks.
std::string voxOfEveryByte();
/// WAV files built by hand: a number of `count` bytes, a chunk (its pad byte too) and a whole
/// file of `form` (RIFF, RIFX, RF64) whose size covers `chunks`.
std::string wavNumber(std::uint64_t value, int count = 4, bool bigEndian = false);
std::string wavChunk(const char *id, const std::string &body, bool bigEndian = false);
std::string wavFile(const std::string &form, const std::string &chunks);
/// Writes `bytes` as the file at `path`.
void writeBytes(const std::filesystem::path &path, const std::string &bytes);

/// A SoundFont 2 bank holding one preset per (bank, program) pair, each one instrument zone
/// over a looped 440 Hz sine whose root key is 69.
void writeSineSoundFont(const std::filesystem::path &path, const std::vector<std::pair<int, int>> &bankPrograms);

} // namespace sxtest
