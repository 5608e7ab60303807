#pragma once

// The offline host: it finds the piano in the component registry by its description,
// allocates it at the chosen rate and buffer size, selects a preset, plays a Standard MIDI
// File into its render events buffer by buffer, adds a release tail and writes a WAV file.

#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AudioToolbox/AURenderBlock.hpp"
#include "Score.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class TessalyPiano_AudioUnit;

namespace TessalyRender {

struct Options {
    std::optional<std::filesystem::path> input; ///< none: the demo piece
    std::filesystem::path output;
    std::optional<std::string> preset; ///< a factory preset's name, or its number in the list
    double sampleRate = 44100;
    std::uint32_t bufferSize = 512;
    double tailSeconds = 3;
    std::optional<double> maxLength; ///< seconds; none: the music and its tail, however long
    bool help = false;
};

/// Throws RenderError for an unknown option, a missing value or a value out of range.
Options parseOptions(const std::vector<std::string> &arguments);
std::string usage();

struct RenderReport {
    std::filesystem::path output;
    double seconds = 0;
    std::string preset; ///< the preset selected, empty for the unit's own sound
};

/// What a render is about to do, told before it starts.
struct RenderPlan {
    std::string input; ///< the MIDI file as named, or "the demo piece"
    double musicSeconds = 0;
    std::size_t notes = 0;
    std::string preset; ///< empty for the unit's own sound
    double sampleRate = 0;
    double outputSeconds = 0;       ///< the music and its tail, or the maximum length
    bool stopsAtMaxLength = false;  ///< the maximum length ends it before the music and tail
    std::uint64_t outputBytes = 0;  ///< of the WAV file, near enough
    bool maxLengthGiven = false;    ///< the user asked for a length
    /// The first stretch of more than 10 minutes without an event inside the music.
    struct Gap {
        double after = 0; ///< where the last event before it is
        double seconds = 0;
    };
    std::optional<Gap> gap;
};

/// A render longer than this is refused unless the user gives a length: a damaged file shows
/// at once, before it fills the disk. Music longer than it is announced with a warning.
inline constexpr double kLongMusicSeconds = 2 * 60 * 60;
/// Silence inside the music longer than this is named in the length line.
inline constexpr double kLongGapSeconds = 10 * 60;

/// The plan for a score as the options say, with the preset selected.
RenderPlan planRender(const Score &score, const Options &options, const std::string &preset);

/// "2 min 46 s", "14 h 3 min", "1.5 s".
std::string lengthText(double seconds);
/// The line told before a render, and a warning line when the music is longer than 2 hours.
std::string describePlan(const RenderPlan &plan);
/// Why the plan is not rendered: longer than 2 hours without a length asked for, or larger
/// than the free space (none: unknown); empty when it may start.
std::optional<std::string> refusal(const RenderPlan &plan, std::optional<std::uint64_t> freeBytes);

/// Bytes free for an ordinary user on the file system of `folder`; none when unknown.
std::optional<std::uint64_t> freeSpace(const std::filesystem::path &folder);
using FreeSpace = std::function<std::optional<std::uint64_t>(const std::filesystem::path &folder)>;

/// What decides where a render may go, as the output's folder and file are for the user.
struct OutputPlace {
    bool exists = false;   ///< a file is at the output path
    bool writable = false; ///< the user may write that file
    unsigned fileOwner = 0;
    bool folderWritable = false; ///< the user may add and remove names in the output's folder
    bool folderSticky = false;   ///< only a file's or the folder's owner may remove or replace a name
    unsigned folderOwner = 0;
    unsigned user = 0; ///< the effective user
};

/// Whether the render goes to a hidden file that then takes the output's name: only where that
/// rename can happen and the user could have written the output. Otherwise it goes into the
/// output itself, which refuses at once a file the user may not write.
bool writesBesideOutput(const OutputPlace &place);

/// Thrown when SIGINT, SIGTERM or SIGHUP stops a render.
class Interrupted : public RenderError {
  public:
    /// `fate`: what became of the output, as the user is told it.
    explicit Interrupted(int signal, const std::string &fate = {});
    int signal() const noexcept { return signal_; }

  private:
    int signal_;
};

/// Renders as the options say; `starting` hears the plan before the first buffer, `progress`
/// the fraction done after each buffer. The render goes to a temporary file beside the output
/// that takes the output's name only when complete, or, where that cannot replace a file the
/// user may write (see writesBesideOutput), into that file; a device, as WAV. Throws RenderError
/// (unknown preset, unwritable output, a refused plan, a failed write, bad MIDI file, another
/// render writing into the same file in place, an output whose name no longer leads to the file
/// written when it ends), Interrupted, and what the unit throws; an unfinished file is removed,
/// and a file at the output path stays as it was (one written into is removed, or emptied where
/// its folder keeps it). Errors as the file is opened, and once the render is under way, say which.
RenderReport render(const Options &options, const std::function<void(double)> &progress = {},
                    const std::function<void(const RenderPlan &)> &starting = {},
                    const FreeSpace &free = freeSpace);

/// The whole program: options, progress bar on a terminal, messages; returns the exit status,
/// 128 and the signal's number when SIGINT, SIGTERM or SIGHUP stops it. `out` and `err` write
/// through descriptors 1 and 2: where one leads to the file at the output's name, its words go
/// through the other, or nowhere where both do.
int run(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err, bool terminal);

/// Makes the piano findable: its asset bundle, its sound engine and its registration.
void registerPiano();

/// The registered piano allocated at the options' rate and buffer size, with their preset
/// selected (its name in `presetName`). With `playedNotes` it loads only the samples those
/// notes sound, and sounds the same for them as a piano with every sample. Throws RenderError
/// when it cannot be made.
std::shared_ptr<TessalyPiano_AudioUnit> makePiano(const Options &options, std::string *presetName = nullptr,
                                                  const PlayedNotes *playedNotes = nullptr);

/// Plays a score into a piano buffer by buffer, from sample time 0.
class Player {
  public:
    Player(TessalyPiano_AudioUnit &piano, const Score &score, const Options &options);
    /// Schedules the score's messages due in the next buffer (at most the buffer size, not
    /// past `end`), renders it and returns it. Throws RenderError when the piano fails.
    const AVAudioPCMBuffer &next(AUEventSampleTime end);
    AUEventSampleTime sampleTime() const noexcept { return at_; }

  private:
    TessalyPiano_AudioUnit &piano_;
    const Score &score_;
    double rate_;
    AUEventSampleTime bufferSize_;
    std::shared_ptr<AVAudioPCMBuffer> buffer_;
    AUEventSampleTime at_ = 0;
    std::size_t next_ = 0;
};

} // namespace TessalyRender
