#pragma once

// The check every reader makes of a WAV file (RIFF, RIFX or RF64) before it hands the file to
// the file library: the library's header parser never returns on some damaged chunk layouts
// (a LIST entry whose size wraps its 32-bit count sends it back over the same bytes forever),
// so those files are refused first.

#include <optional>
#include <string>

namespace sp {

/// What is wrong with the chunks of the WAV file at `path`, walked as the file library walks
/// them: a chunk before the sound that runs past the end of the file, or a LIST chunk whose
/// entries run past its end. None for a file whose chunks hold, for a never-closed file whose
/// sound runs to its end or claims more, and for a file that is no WAV (or cannot be opened:
/// the library says why).
std::optional<std::string> waveChunkFault(const char *path);

} // namespace sp
