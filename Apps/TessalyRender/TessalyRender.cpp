#include "TessalyRender.hpp"

#include "DemoPiece.hpp"
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Platform/AVFoundation/AVAudioSettings.hpp"
#include "Platform/AudioToolbox/ExtAudioFile.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/AVAudioPCMBuffer+Sonorix.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/AudioUnit/TessalyPianoComponent.hpp"
#include "TessalyPiano/AudioUnit/TessalyPiano_AudioUnit.hpp"
#include "TessalyPiano/DataModel/DebugPrint.hpp"
#include "TessalyPiano/DataModel/PresetsManager.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace TessalyRender {

namespace {

constexpr const char *kDemoOutput = "tessaly-demo.wav";

double number(const std::string &option, const std::string &text, double lowest, double highest)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < lowest ||
        value > highest) {
        throw RenderError(option + " needs a number from " + Foundation::describe(lowest) + " to " +
                          Foundation::describe(highest) + ", not \"" + text + "\"");
    }
    return value;
}

std::filesystem::path temporaryDemoFile()
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("tessaly-demo-" + std::to_string(getpid()) + ".mid");
    const auto bytes = demoPieceMIDIFile();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// The unit announces its component on standard output when made; the program's output is
// its own report only.
class QuietStandardOutput {
  public:
    QuietStandardOutput()
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~QuietStandardOutput()
    {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }

  private:
    int saved_ = -1;
};

std::shared_ptr<TessalyPiano_AudioUnit> instantiatePiano()
{
    std::shared_ptr<AUAudioUnit> made;
    std::optional<NSError> failure;
    const QuietStandardOutput quiet;
    AUAudioUnit::instantiate(TessalyPianoComponent::componentDescription(), kAudioComponentInstantiation_LoadInProcess,
                             [&](std::shared_ptr<AUAudioUnit> unit, std::optional<NSError> error) {
                                 made = std::move(unit);
                                 failure = std::move(error);
                             });
    auto piano = std::dynamic_pointer_cast<TessalyPiano_AudioUnit>(made);
    if (!piano) {
        throw RenderError("the piano's audio unit could not be made" +
                          (failure ? ": " + failure->localizedDescription() : std::string()));
    }
    return piano;
}

// The preset asked for, by name or by its number in the list.
template <class Preset> const Preset *findPreset(const std::vector<Preset> &presets, const std::string &wanted)
{
    for (const auto &preset : presets) {
        if (preset.name == wanted) {
            return &preset;
        }
    }
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), index);
    if (error == std::errc() && end == wanted.data() + wanted.size() && index < presets.size()) {
        return &presets[index];
    }
    return nullptr;
}

AUAudioUnitPreset choosePreset(const TessalyPiano_AudioUnit &piano, const std::string &wanted)
{
    const auto presets = piano.factoryPresets();
    if (const AUAudioUnitPreset *preset = findPreset(presets, wanted)) {
        return *preset;
    }
    std::string known;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        known += "\n  " + std::to_string(i) + "  " + presets[i].name;
    }
    throw RenderError("no preset \"" + wanted + "\"" +
                      (known.empty() ? "; the piano has no presets" : "; the presets are:" + known));
}

// Set by the signal handler, read by the render loop between buffers: storing to it is all a
// handler may safely do.
volatile std::sig_atomic_t gInterruption = 0;

extern "C" void noteInterruption(int signal)
{
    if (gInterruption == 0) {
        gInterruption = signal;
    }
}

void stopIfInterrupted()
{
    if (const int signal = gInterruption) {
        throw Interrupted(signal);
    }
}

// While the program runs, SIGINT, SIGTERM and SIGHUP stop the render so that it can remove its
// unfinished file. A signal ignored when the program started (nohup) stays ignored.
class InterruptionHandlers {
  public:
    InterruptionHandlers()
    {
        gInterruption = 0;
        struct sigaction action {};
        action.sa_handler = noteInterruption;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART; // a write under way completes rather than fails
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], nullptr, &saved_[i]);
            if (saved_[i].sa_handler != SIG_IGN) {
                sigaction(kSignals[i], &action, nullptr);
            }
        }
    }
    ~InterruptionHandlers()
    {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &saved_[i], nullptr);
        }
    }
    InterruptionHandlers(const InterruptionHandlers &) = delete;
    InterruptionHandlers &operator=(const InterruptionHandlers &) = delete;

  private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction saved_[std::size(kSignals)] {};
};

std::string signalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

// Beside the output, so that the rename stays on one file system; hidden, with the output's
// extension, which chooses the container, and short, so that any name the output may have
// leaves room for it. The process's number keeps two renders to one output apart.
std::filesystem::path partialFileFor(const std::filesystem::path &output)
{
    return output.parent_path() / (".partial-" + std::to_string(getpid()) + output.extension().string());
}

// The file a link names, through links to links, whether it exists or not: the output opened
// by its name is written there. A loop of links is left to fail when opened.
std::filesystem::path linkedFile(std::filesystem::path path)
{
    std::error_code error;
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(path, error); ++hops) {
        const auto named = std::filesystem::read_symlink(path, error);
        if (error) {
            break;
        }
        path = named.is_absolute() ? named : path.parent_path() / named;
    }
    return path;
}

OutputPlace placeOf(const std::filesystem::path &output)
{
    OutputPlace place;
    place.user = geteuid();
    const std::filesystem::path folder = output.has_parent_path() ? output.parent_path() : ".";
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0) {
        place.folderSticky = (info.st_mode & S_ISVTX) != 0;
        place.folderOwner = info.st_uid;
    }
    place.folderWritable = faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    if (stat(output.c_str(), &info) == 0) {
        place.exists = true;
        place.fileOwner = info.st_uid;
        place.writable = faccessat(AT_FDCWD, output.c_str(), W_OK, AT_EACCESS) == 0;
    }
    return place;
}

// The file library ends its reasons with a full stop; ours go on after them.
std::string withoutFullStop(std::string reason)
{
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

// The reason with the hidden file's name, whole or its last part, put as the file it becomes.
// Each name is sought in the reason as given, once: a name put in is not sought again.
std::string withHiddenFileShown(const std::string &reason, const std::filesystem::path &hidden,
                                const std::filesystem::path &shown)
{
    const std::string whole = hidden.string(), last = hidden.filename().string();
    if (last.empty()) { // found everywhere
        return reason;
    }
    std::string text;
    for (std::size_t at = 0; at < reason.size();) {
        if (reason.compare(at, whole.size(), whole) == 0) {
            text += shown.string();
            at += whole.size();
        } else if (reason.compare(at, last.size(), last) == 0) {
            text += shown.filename().string();
            at += last.size();
        } else {
            text += reason[at++];
        }
    }
    return text;
}

// Messages name the output as the user gave it, and the file the library names as the file the
// output leads to (`target`), even when `path` is the hidden file beside it.
std::unique_ptr<AVAudioFile> openOutput(const std::filesystem::path &path,
                                        const std::filesystem::path &output,
                                        const std::filesystem::path &target, double sampleRate, bool device)
{
    AVAudioSettings settings{{AVSampleRateKey, PropertyList(sampleRate)},
                             {AVNumberOfChannelsKey, PropertyList(std::int64_t(2))},
                             {AVLinearPCMBitDepthKey, PropertyList(std::int64_t(24))}};
    if (device) { // its name (/dev/null) chooses nothing
        settings[AVAudioFileTypeKey] = PropertyList(std::int64_t(kAudioFileWAVEType));
    }
    const auto failure = [&](std::string reason) {
        reason = withoutFullStop(std::move(reason)); // a fate may follow it
        if (path != target) {
            reason = withHiddenFileShown(reason, path, target);
        }
        return RenderError("cannot write " + output.string() + ": " + reason);
    };
    try {
        return std::make_unique<AVAudioFile>(AVAudioFile::ForWriting(), path, settings);
    } catch (const NSError &error) {
        throw failure(error.localizedDescription());
    } catch (const std::exception &error) {
        throw failure(error.what());
    }
}

// A descriptor closed with its holder.
class Descriptor {
  public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor()
    {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return descriptor_; }

  private:
    int descriptor_;
};

// Removes what a failed render wrote, so that no file claims to be complete. An output written
// in place that its folder keeps (another user's, in a shared folder) is emptied instead. Returns
// what became of the file, as the user is told it.
// `path` is taken in `folder` (a descriptor, or AT_FDCWD): the hidden file is found in the folder it
// was made in, wherever that folder has gone since.
std::string discard(std::unique_ptr<AVAudioFile> file, int folder, const std::filesystem::path &path,
                    const std::filesystem::path &output)
{
    file.reset();
    struct stat info {};
    if (fstatat(folder, path.c_str(), &info, 0) != 0) {
        // Nothing was made: an open that failed at once.
        std::error_code error;
        return std::filesystem::exists(output, error) ? output.string() + " is left as it was" : "";
    }
    if (!S_ISREG(info.st_mode)) {
        return output.string() + " is a device, not a file, and is left as it is";
    }
    if (unlinkat(folder, path.c_str(), 0) == 0) {
        return "the unfinished file is removed";
    }
    if (const Descriptor emptied(openat(folder, path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
        emptied.get() < 0) {
        return std::string("the unfinished file could not be removed or emptied: ") + std::strerror(errno);
    }
    return output.string() + " was written in place, as its folder does not let it be replaced, and is left empty";
}

// Whether the descriptor leads to the file at the output's name, which the render writes into or
// replaces (-o /dev/stdout > out.wav): words written through it would go into the render, or
// into the file it replaces, where no one reads them. A device takes them as it takes the render.
bool leadsToOutput(int descriptor, const std::filesystem::path &output)
{
    struct stat led {};
    struct stat named {};
    return fstat(descriptor, &led) == 0 && S_ISREG(led.st_mode) && stat(output.c_str(), &named) == 0 &&
           led.st_dev == named.st_dev && led.st_ino == named.st_ino;
}

// A whole name whose last part is empty, "." or "..", is a folder's.
bool namesAFolder(const std::filesystem::path &path)
{
    const auto last = path.filename();
    return last.empty() || last == "." || last == "..";
}

// Held on a file written in place while a render writes it: a second render into the same file
// would mix with the first, so it is refused before it starts. Renders beside an output each
// have a file of their own and need none.
class InPlaceLock {
  public:
    InPlaceLock(const std::filesystem::path &path, const std::filesystem::path &output)
        : descriptor_(open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY))
    {
        if (descriptor_.get() < 0) {
            throw RenderError("cannot write " + output.string() + ": " + std::strerror(errno));
        }
        if (flock(descriptor_.get(), LOCK_EX | LOCK_NB) != 0) {
            const int reason = errno;
            throw RenderError("cannot write " + output.string() + ": " +
                              (reason == EWOULDBLOCK ? "another render is writing into it; it is left to that render"
                                                     : std::strerror(reason)));
        }
    }

  private:
    Descriptor descriptor_;
};

constexpr std::uint64_t kBytesPerFrame = 2 * 3; // stereo, 24-bit
// RIFF, a JUNK chunk that keeps room for RF64's sizes, the extensible format, fact and data.
constexpr std::uint64_t kHeaderBytes = 112;
constexpr AVAudioFrameCount kFramesPerWrite = 65536; // at least the largest render buffer

std::string sizeText(double bytes)
{
    const auto tenths = [&](double unit) { return Foundation::describe(std::round(bytes / unit * 10) / 10); };
    return bytes >= 1e9 ? tenths(1e9) + " GB" : bytes >= 1e6 ? tenths(1e6) + " MB" : tenths(1e3) + " kB";
}

// The end of the music counts as an event: a held note's end a damaged delta time moved is a
// gap too.
std::optional<RenderPlan::Gap> firstLongGap(const Score &score)
{
    std::optional<double> last;
    for (const TimedMessage &message : score.messages) {
        if (message.seconds > score.duration) {
            break;
        }
        if (last && message.seconds - *last > kLongGapSeconds) {
            return RenderPlan::Gap{*last, message.seconds - *last};
        }
        last = message.seconds;
    }
    if (last && score.duration - *last > kLongGapSeconds) {
        return RenderPlan::Gap{*last, score.duration - *last};
    }
    return std::nullopt;
}

RenderReport renderInto(AVAudioFile &file, TessalyPiano_AudioUnit &piano, const RenderPlan &plan, const Score &score,
                        const Options &options, const std::function<void(double)> &progress)
{
    RenderReport report{options.output, 0, plan.preset};
    const auto totalFrames = AUEventSampleTime(std::llround(plan.outputSeconds * options.sampleRate));

    // The file takes the render a second or so at a time: every write costs the file library
    // several system calls, however short it is.
    const auto pending = AVAudioPCMBuffer::make(AVAudioFormat(options.sampleRate, 2), kFramesPerWrite);
    const auto writePending = [&] {
        try {
            file.write(*pending);
        } catch (const NSError &error) {
            throw RenderError("cannot write " + options.output.string() + ": " +
                              withoutFullStop(error.localizedDescription()));
        }
        pending->setFrameLength(0);
    };
    Player player(piano, score, options);
    while (player.sampleTime() < totalFrames) {
        stopIfInterrupted();
        const AVAudioPCMBuffer &buffer = player.next(totalFrames);
        if (pending->frameLength() + buffer.frameLength() > pending->frameCapacity()) {
            writePending();
        }
        copy(*pending, buffer, 0, 0);
        if (progress) {
            progress(double(player.sampleTime()) / double(totalFrames));
        }
    }
    writePending();
    piano.deallocateRenderResources();
    report.seconds = double(totalFrames) / options.sampleRate;
    return report;
}

} // namespace

std::string usage()
{
    return "Usage: tessaly-render [options] [input.mid]\n"
           "\n"
           "Renders a Standard MIDI File through the Tessaly Piano to a WAV file. Without an input\n"
           "file it renders the piano's demo piece to \"tessaly-demo.wav\" in the current folder.\n"
           "\n"
           "Options:\n"
           "  -i, --input FILE         the MIDI file to render\n"
           "  -o, --output FILE        the WAV file to write (default: the input's name with\n"
           "                           \".wav\", in the current folder)\n"
           "  -p, --preset NAME|N      a factory preset by name, or by its number in the list\n"
           "                           (counting from 0)\n"
           "  -r, --sample-rate HZ     22050 to 192000 (default 44100)\n"
           "  -b, --buffer-size N      frames per render call, 16 to 16384 (default 512)\n"
           "  -t, --tail SECONDS       release tail after the music's end, 0 to 60 (default 3)\n"
           "      --max-length SECONDS stop the output at this length, 0.1 or more (default: no\n"
           "                           limit up to 2 hours; a longer render needs it)\n"
           "  -h, --help               this text\n"
           "\n"
           "The music ends at its last note-on, note-off or release of a pedal that held notes; a\n"
           "note or pedal still held when its track ends lasts to the end of that track. Meta\n"
           "events (tempo changes, the end of a track) and other messages after that point do not\n"
           "lengthen it. The output is the music and the tail. Before rendering, a line on\n"
           "standard error tells the music's length, where the notes before a gap of more than 10\n"
           "minutes end, its notes, the preset and the rate.\n"
           "\n"
           "A render longer than 2 hours is not started unless --max-length is given: a MIDI file\n"
           "this long is most likely damaged. Nor is one larger than the free space where the\n"
           "output goes. The render is written to a hidden file beside the output that takes the\n"
           "output's name only when complete; Ctrl-C (SIGINT), SIGTERM or SIGHUP stops it, removes\n"
           "the unfinished file and leaves a file already at the output path as it was (exit\n"
           "status 128 and the signal's number, 130 for Ctrl-C). Where the folder does not let the\n"
           "user replace that file (another user's file in a shared folder such as /tmp, or a file\n"
           "in a folder the user may not write), the render is written into the file itself: a\n"
           "render that fails or is stopped leaves it empty, and a second render into it while one\n"
           "writes it is refused. WAV files past 4 GB are written as RF64. A device named as the\n"
           "output, such as /dev/null, is written into as WAV whatever its name; a terminal, a pipe\n"
           "or another output that cannot seek is refused before anything is written to it. Messages\n"
           "never go into the output: where standard output or error is the output file itself\n"
           "(-o /dev/stdout > out.wav), they go to the other, or nowhere if both are.\n";
}

Options parseOptions(const std::vector<std::string> &arguments)
{
    Options options;
    std::optional<std::filesystem::path> output;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        const auto value = [&]() -> const std::string & {
            if (i + 1 >= arguments.size()) {
                throw RenderError(argument + " needs a value");
            }
            return arguments[++i];
        };
        if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "-i" || argument == "--input") {
            options.input = value();
        } else if (argument == "-o" || argument == "--output") {
            output = value();
        } else if (argument == "-p" || argument == "--preset") {
            options.preset = value();
        } else if (argument == "-r" || argument == "--sample-rate") {
            // Below 22,050 Hz the tone filter's top corner lies above half the rate.
            options.sampleRate = number(argument, value(), 22050, 192000);
        } else if (argument == "-b" || argument == "--buffer-size") {
            options.bufferSize = std::uint32_t(number(argument, value(), 16, 16384));
        } else if (argument == "-t" || argument == "--tail") {
            options.tailSeconds = number(argument, value(), 0, 60);
        } else if (argument == "--max-length") {
            options.maxLength = number(argument, value(), 0.1, 1e9);
        } else if (!argument.empty() && argument[0] == '-') {
            throw RenderError("unknown option " + argument + " (see --help)");
        } else if (!options.input) {
            options.input = argument;
        } else {
            throw RenderError("more than one input file: " + argument);
        }
    }
    if (output && output->empty()) {
        throw RenderError("--output needs a file name, not \"\"");
    }
    options.output = output ? *output
                     : options.input ? std::filesystem::path(options.input->stem().string() + ".wav")
                                     : std::filesystem::path(kDemoOutput);
    return options;
}

void registerPiano()
{
    TessalyPianoAssetBundle::registerBuiltBundle();
    Conductor::installAsPianoSoundEngine();
    TessalyPianoComponent::registerAudioUnit();
}

std::string lengthText(double seconds)
{
    if (seconds < 59.95) {
        return Foundation::describe(std::round(seconds * 10) / 10) + " s";
    }
    if (seconds < 3600 - 0.5) {
        const auto whole = std::llround(seconds);
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    }
    const auto minutes = std::llround(seconds / 60);
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

Interrupted::Interrupted(int signal, const std::string &fate)
    : RenderError("the render was interrupted (" + signalName(signal) + ")" + (fate.empty() ? "" : "; " + fate)),
      signal_(signal)
{
}

RenderPlan planRender(const Score &score, const Options &options, const std::string &preset)
{
    auto totalFrames = AUEventSampleTime(std::ceil((score.duration + options.tailSeconds) * options.sampleRate));
    const bool stopsEarly =
        options.maxLength && AUEventSampleTime(std::llround(*options.maxLength * options.sampleRate)) < totalFrames;
    if (stopsEarly) {
        totalFrames = AUEventSampleTime(std::llround(*options.maxLength * options.sampleRate));
    }
    return RenderPlan{options.input ? options.input->string() : std::string("the demo piece"),
                      score.duration,
                      score.notes,
                      preset,
                      options.sampleRate,
                      double(totalFrames) / options.sampleRate,
                      stopsEarly,
                      std::uint64_t(totalFrames) * kBytesPerFrame + kHeaderBytes,
                      options.maxLength.has_value(),
                      firstLongGap(score)};
}

std::string describePlan(const RenderPlan &plan)
{
    const auto rate = plan.sampleRate == std::floor(plan.sampleRate) ? std::to_string(std::llround(plan.sampleRate))
                                                                       : Foundation::describe(plan.sampleRate);
    const std::string gap = plan.gap ? " (the notes before a " + lengthText(plan.gap->seconds) + " gap end at " +
                                           lengthText(plan.gap->after) + ")"
                                     : std::string();
    std::string text = "Rendering " + plan.input + ": " + lengthText(plan.musicSeconds) + " of music" + gap + ", " +
                       std::to_string(plan.notes) + (plan.notes == 1 ? " note, " : " notes, ") +
                       (plan.preset.empty() ? "the piano's own sound" : "preset \"" + plan.preset + "\"") +
                       ", " + rate + " Hz";
    if (plan.stopsAtMaxLength) {
        text += "; stopping at " + lengthText(plan.outputSeconds) + " (--max-length)";
    }
    text += "\n";
    // Without a length asked for, a render this long is refused, and the refusal says so.
    if (plan.musicSeconds > kLongMusicSeconds && plan.maxLengthGiven) {
        text += "tessaly-render: warning: " + plan.input + " is " + lengthText(plan.musicSeconds) +
                " long; this writes " + sizeText(double(plan.outputBytes)) + "\n";
    }
    return text;
}

std::optional<std::string> refusal(const RenderPlan &plan, std::optional<std::uint64_t> freeBytes)
{
    if (plan.outputSeconds > kLongMusicSeconds && !plan.maxLengthGiven) {
        return "the render of " + plan.input + " would be " + lengthText(plan.outputSeconds) + " long and write " +
               sizeText(double(plan.outputBytes)) +
               ": a MIDI file this long is most likely damaged; to render it, or a part of it, give its length "
               "with --max-length SECONDS";
    }
    if (freeBytes && plan.outputBytes > *freeBytes) {
        return "the render would write " + sizeText(double(plan.outputBytes)) + ", but the output's file system has " +
               sizeText(double(*freeBytes)) + " free";
    }
    return std::nullopt;
}

bool writesBesideOutput(const OutputPlace &place)
{
    if (!place.folderWritable || (place.exists && !place.writable)) {
        return false;
    }
    // A shared folder lets only the file's or the folder's owner replace a name.
    return !place.exists || !place.folderSticky || place.user == 0 || place.user == place.fileOwner ||
           place.user == place.folderOwner;
}

std::optional<std::uint64_t> freeSpace(const std::filesystem::path &folder)
{
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return std::uint64_t(info.f_bavail) * std::uint64_t(info.f_frsize);
}

RenderReport render(const Options &options, const std::function<void(double)> &progress,
                    const std::function<void(const RenderPlan &)> &starting, const FreeSpace &free)
{
    std::optional<std::filesystem::path> demo;
    Score score;
    // A frame more than a cycle: the cycle's frames land on whole frames of the score's times.
    const double pedalLead = double(options.bufferSize + 1) / options.sampleRate;
    try {
        if (options.input) {
            score = readScore(*options.input, pedalLead);
        } else {
            demo = temporaryDemoFile();
            score = readScore(*demo, pedalLead);
            std::filesystem::remove(*demo);
        }
    } catch (...) {
        if (demo) {
            std::filesystem::remove(*demo);
        }
        throw;
    }
    // An output that cannot be written fails at once, before the piano is loaded; one that names
    // a folder, or links to one, is refused by its name alone.
    const auto target = linkedFile(options.output);
    const auto refused = [&](const std::string &reason) {
        return RenderError("cannot write " + options.output.string() + ": " + reason);
    };
    const bool link = target != options.output;
    if (std::error_code unknown; std::filesystem::is_directory(options.output, unknown)) {
        throw refused(link ? "it links to the folder " + target.string() : "it is a folder");
    }
    if (namesAFolder(options.output)) {
        throw refused("it names a folder, not a file");
    }
    if (namesAFolder(target)) {
        throw refused("it links to " + target.string() + ", which names a folder, not a file");
    }
    // A name the system cannot look up (too long, or in a folder the user may not search) fails
    // now, not once the render is done. The name itself is looked up: the links of /dev/stdout
    // lead to a pipe or socket by no name a path can follow.
    struct stat kind {};
    const bool found = stat(options.output.c_str(), &kind) == 0;
    if (const int reason = errno; !found && reason != ENOENT) {
        throw refused(std::strerror(reason));
    }
    // The render goes beside the output and takes its name when complete, where it may; else
    // into the output, as a file the folder keeps or the user may not write must be. A file
    // written into is opened, which empties it, only once the render is sure to start.
    // A device (/dev/null) is written into, never replaced by a file. The header is completed
    // once the sound is written, so a pipe, socket or terminal cannot take it (and a pipe
    // would wait for a reader); a disk's device is no place for a WAV file.
    const bool device = found && !S_ISREG(kind.st_mode);
    const std::string seekless = ", and the render is written only into a file or a device that can seek";
    if (device && !S_ISCHR(kind.st_mode)) {
        throw refused(S_ISFIFO(kind.st_mode)   ? "it is a pipe" + seekless
                      : S_ISSOCK(kind.st_mode) ? "it is a socket" + seekless
                                               : "it is not a regular file");
    }
    if (device) {
        // Opened only to ask: nothing is written, and a line that waits for a carrier does not
        // hold the program.
        const Descriptor probe(open(options.output.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (probe.get() >= 0 && lseek(probe.get(), 0, SEEK_CUR) < 0) {
            throw refused((isatty(probe.get()) ? "it is a terminal" : "it is a device that cannot seek") + seekless);
        }
    }
    // A device is written as WAV; a file's name chooses its container, checked before a file
    // written in place is opened, which empties it.
    if (!device && !AVAudioFile::namesPCMContainer(target)) {
        throw refused((link ? "it links to " + target.string() + ": " : std::string()) + "no audio container for " +
                      target.filename().string());
    }
    const OutputPlace place = placeOf(target);
    std::error_code unknown;
    const bool beside = !device && !std::filesystem::is_symlink(target, unknown) && writesBesideOutput(place);
    const auto written = beside ? partialFileFor(target) : target;
    const auto folder = target.has_parent_path() ? target.parent_path() : ".";
    // The hidden file is removed from its folder even if the folder is moved while it is written.
    const Descriptor besideFolder(beside ? open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
    std::optional<InPlaceLock> lock;
    if (!beside && !device && place.exists && place.writable) {
        lock.emplace(target, options.output);
    }
    std::unique_ptr<AVAudioFile> file;
    bool touched = false;
    // Errors as the file is opened, and once the render is under way, tell what became of it.
    bool telling = false;
    // The file the fate is told of: the output, or the file its link led to once it leads elsewhere.
    std::filesystem::path told = options.output;
    const auto fate = [&] {
        if (!touched) {
            return told.string() + " is left as it was";
        }
        return besideFolder.get() >= 0 ? discard(std::move(file), besideFolder.get(), written.filename(), told)
                                       : discard(std::move(file), AT_FDCWD, written, told);
    };
    struct stat writtenFile {};
    bool known = false;
    const auto open = [&] {
        // A file the user may not write is refused as it is opened, before it is changed.
        touched = !place.exists || place.writable;
        telling = true;
        file = openOutput(written, options.output, target, options.sampleRate, device);
        known = stat(written.c_str(), &writtenFile) == 0;
    };
    RenderReport report;
    try {
        // A new file fails at once, before the piano is loaded.
        if (beside || !place.exists || !place.writable) {
            open();
            telling = false;
        }
        std::string presetName;
        // The score is known in advance: only the samples its notes sound are read.
        const auto piano = makePiano(options, &presetName, &score.played);
        const RenderPlan plan = planRender(score, options, presetName);
        if (starting) {
            starting(plan);
        }
        stopIfInterrupted();
        if (const auto reason = refusal(plan, free && !device ? free(folder) : std::nullopt)) {
            throw RenderError(*reason);
        }
        if (!file) {
            open();
        }
        telling = true;
        report = renderInto(*file, *piano, plan, score, options, progress);
        file.reset(); // completes the file
        // The name the user gave must still lead where the render goes: a link pointed elsewhere
        // meanwhile would leave the render at a name the user did not ask for.
        if (linkedFile(options.output) != target) {
            told = target;
            throw refused("its name no longer leads to " + target.string() + ", as it did when the render began");
        }
        std::error_code error;
        if (beside) {
            std::filesystem::rename(written, target, error);
        }
        if (error) {
            throw refused(error == std::errc::no_such_file_or_directory
                              ? "its folder was moved or removed while the render was written"
                              : error.message());
        }
    } catch (const Interrupted &stop) {
        throw Interrupted(stop.signal(), fate());
    } catch (const RenderError &error) {
        const std::string what = fate();
        if (!telling || what.empty()) {
            throw;
        }
        throw RenderError(std::string(error.what()) + "; " + what);
    } catch (...) {
        fate();
        throw;
    }
    // A render that says it wrote a file leaves it at the name it gives. What is at the name now
    // is not the render's, and is left alone.
    struct stat named {};
    if (!known || stat(target.c_str(), &named) != 0 || named.st_dev != writtenFile.st_dev ||
        named.st_ino != writtenFile.st_ino) {
        throw refused("its name no longer leads to the file the render wrote: its folder was removed, or the "
                      "file moved or replaced, while it was written");
    }
    return report;
}

std::shared_ptr<TessalyPiano_AudioUnit> makePiano(const Options &options, std::string *presetName,
                                                  const PlayedNotes *playedNotes)
{
    AVAudioSession::sharedInstance().setHardwareSampleRate(options.sampleRate);
    std::shared_ptr<TessalyPiano_AudioUnit> piano;
    if (playedNotes) {
        // Only for this piano: the engine installed before makes the next one.
        const auto installed = TessalyPiano_AudioUnit::dependencies();
        // The unit lists the shared manager's presets: the one it will load is known before
        // it is made (one no preset answers fails below, after a cautious load).
        std::optional<std::string> preset;
        if (options.preset) {
            const auto presets = PresetsManager::shared()->allPresets();
            const TessalyPianoPreset *found = findPreset(presets, *options.preset);
            preset = found ? found->name : *options.preset;
        }
        Conductor::installAsPianoSoundEngine(*playedNotes, preset);
        try {
            piano = instantiatePiano();
        } catch (...) {
            TessalyPiano_AudioUnit::setDependencies(installed);
            throw;
        }
        TessalyPiano_AudioUnit::setDependencies(installed);
    } else {
        piano = instantiatePiano();
    }
    // The loader's own report goes nowhere the user sees: a piano short of samples would
    // render as if whole.
    if (const auto failure = piano->conductor() ? piano->conductor()->sampleLoadFailure() : std::nullopt) {
        throw RenderError("the piano's samples did not load: " + *failure);
    }
    (*piano->outputBusses())[0]->setFormat(AVAudioFormat(options.sampleRate, 2));
    piano->setMaximumFramesToRender(options.bufferSize);
    piano->allocateRenderResources();
    if (options.preset) {
        const auto preset = choosePreset(*piano, *options.preset);
        piano->setCurrentPreset(preset);
        if (presetName) {
            *presetName = preset.name;
        }
    }
    return piano;
}

Player::Player(TessalyPiano_AudioUnit &piano, const Score &score, const Options &options)
    : piano_(piano), score_(score), rate_(options.sampleRate), bufferSize_(options.bufferSize),
      buffer_(AVAudioPCMBuffer::make(AVAudioFormat(options.sampleRate, 2), options.bufferSize))
{
}

const AVAudioPCMBuffer &Player::next(AUEventSampleTime end)
{
    const AUEventSampleTime at = at_;
    const auto frames = AUAudioFrameCount(std::clamp<AUEventSampleTime>(end - at, 0, bufferSize_));
    for (; next_ < score_.messages.size(); ++next_) {
        const TimedMessage &message = score_.messages[next_];
        const auto time = AUEventSampleTime(std::llround(message.seconds * rate_));
        if (time >= at + frames) {
            break;
        }
        piano_.scheduleMIDIEventBlock()(std::max(time, at), 0, message.length, message.bytes.data());
    }
    AudioBufferList list = *buffer_->audioBufferList();
    AudioTimeStamp timestamp{double(at), 0, 1.0, kAudioTimeStampSampleTimeValid};
    AudioUnitRenderActionFlags flags = 0;
    const OSStatus status = piano_.renderBlock()(&flags, &timestamp, frames, 0, &list, {});
    if (status != noErr) {
        throw RenderError("the piano failed to render (status " + std::to_string(status) + ")");
    }
    buffer_->setFrameLength(frames);
    piano_.deliverRenderThreadMessages();
    at_ += frames;
    return *buffer_;
}

int run(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err, bool terminal)
{
    // Where the words go: away from a descriptor that leads to the output.
    std::ostream nowhere(nullptr);
    std::ostream *said = &out, *warned = &err;
    try {
        const Options options = parseOptions(arguments);
        if (options.help) {
            out << usage();
            return 0;
        }
        const bool outputOnOut = leadsToOutput(STDOUT_FILENO, options.output),
                   outputOnErr = leadsToOutput(STDERR_FILENO, options.output);
        said = outputOnOut ? (outputOnErr ? &nowhere : &err) : &out;
        warned = outputOnErr ? (outputOnOut ? &nowhere : &out) : &err;
        setDebugPrintSink([](const std::string &) {});
        const InterruptionHandlers interruptions;
        registerPiano();
        int shown = -1;
        const auto bar = [&](double fraction) {
            const int percent = int(fraction * 100);
            if (!terminal || percent == shown) {
                return;
            }
            shown = percent;
            const int filled = percent * 40 / 100;
            *warned << "\r[" << std::string(std::size_t(filled), '#')
                    << std::string(std::size_t(40 - filled), ' ') << "] " << percent << "%" << std::flush;
        };
        const RenderReport report = render(
            options, bar, [&](const RenderPlan &plan) { *warned << describePlan(plan) << std::flush; });
        if (terminal) {
            *warned << "\n";
        }
        std::error_code unknown; // the current folder removed: the name as given
        const auto absolute = std::filesystem::absolute(report.output, unknown);
        *said << "Wrote " << Foundation::describe(std::round(report.seconds * 1000) / 1000) << " seconds to "
              << (unknown ? report.output : absolute).string()
              << (report.preset.empty() ? "" : " with the preset \"" + report.preset + "\"") << "\n";
        return 0;
    } catch (const Interrupted &error) {
        if (terminal) {
            *warned << "\n";
        }
        *warned << "tessaly-render: " << error.what() << "\n";
        return 128 + error.signal();
    } catch (const RenderError &error) {
        *warned << "tessaly-render: " << error.what() << "\n";
        return 1;
    } catch (const NSError &error) {
        *warned << "tessaly-render: " << error.localizedDescription() << "\n";
        return 1;
    } catch (const std::exception &error) {
        *warned << "tessaly-render: " << error.what() << "\n";
        return 1;
    }
}

} // namespace TessalyRender
