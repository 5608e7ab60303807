#pragma once

#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "Platform/AudioToolbox/AudioStreamBasicDescription.hpp"
#include "Platform/AudioToolbox/OSStatus.hpp"

#include <cstdint>
#include <filesystem>
#include <vector>

// Extended audio files: a file read or written through a client format that may differ from
// the file's own. Reading decodes whatever `MediaDecoder` opens, converts the rate
// (libsamplerate, streaming) and the channels (one to many copied, many to one averaged,
// otherwise extra channels dropped and missing ones silent) and packs the client's linear PCM.
// Writing takes client frames of the file's rate and channels and stores integer or float
// linear PCM in WAVE, AIFF or CAF.

using ExtAudioFileRef = struct OpaqueExtAudioFile *;
using AudioFileTypeID = std::uint32_t;
using ExtAudioFilePropertyID = std::uint32_t;
struct AudioChannelLayout;

inline constexpr AudioFileTypeID kAudioFileAIFFType = 0x41494646; // 'AIFF'
inline constexpr AudioFileTypeID kAudioFileWAVEType = 0x57415645; // 'WAVE'
inline constexpr AudioFileTypeID kAudioFileCAFType = 0x63616666;  // 'caff'
/// Replace a file already at the location.
inline constexpr std::uint32_t kAudioFileFlags_EraseFile = 1;

inline constexpr ExtAudioFilePropertyID kExtAudioFileProperty_FileDataFormat = 0x66666d74;   // 'ffmt'
inline constexpr ExtAudioFilePropertyID kExtAudioFileProperty_ClientDataFormat = 0x63666d74; // 'cfmt'
/// The file's length in frames at its own rate, an SInt64 (8 bytes); readable only.
inline constexpr ExtAudioFilePropertyID kExtAudioFileProperty_FileLengthFrames = 0x666c656e; // 'flen'

OSStatus ExtAudioFileOpenURL(const std::filesystem::path &url, ExtAudioFileRef *file);
/// Refuses 0 channels, depths other than 8, 16, 24 and 32 (64 for float) and a frame size
/// other than channels × bits ÷ 8; refuses an existing file unless the erase flag is given.
OSStatus ExtAudioFileCreateWithURL(const std::filesystem::path &url, AudioFileTypeID fileType,
                                   const AudioStreamBasicDescription *format,
                                   const AudioChannelLayout *layout, std::uint32_t flags,
                                   ExtAudioFileRef *file);
OSStatus ExtAudioFileGetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID property, std::uint32_t *size,
                                 void *data);
OSStatus ExtAudioFileSetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID property, std::uint32_t size,
                                 const void *data);
/// Reads up to `*frames` frames (as many as the first buffer holds) in the client format;
/// `*frames` becomes the number read, 0 at the end.
OSStatus ExtAudioFileRead(ExtAudioFileRef file, std::uint32_t *frames, AudioBufferList *data);
OSStatus ExtAudioFileWrite(ExtAudioFileRef file, std::uint32_t frames, const AudioBufferList *data);
/// Closes the file; a written file is complete only after this.
OSStatus ExtAudioFileDispose(ExtAudioFileRef file);

/// Test control of the extended audio file services.
namespace ExtAudioFileTesting {
enum class Operation { open, create, getProperty, setProperty, read, write, dispose };
/// The call of the operation `skip` calls from now fails with the status (once).
void fail(Operation operation, OSStatus status, int skip = 0);
/// The next open or create reports success without a file.
void yieldNoFile(Operation operation);
/// Clears failures and the records below.
void reset();
/// Files opened or created and not yet disposed of.
std::size_t openFiles();
/// The frame counts asked of every read since the last reset.
std::vector<std::uint32_t> readRequests();
} // namespace ExtAudioFileTesting
