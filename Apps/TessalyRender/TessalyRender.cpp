#include "TessalyRender.hpp"

#include "DemoPiece.hpp"
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Platform/AVFoundation/AVAudioSettings.hpp"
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
#include <cstdio>
#include <fcntl.h>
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

std::unique_ptr<AVAudioFile> openOutput(const std::filesystem::path &path, double sampleRate)
{
    AVAudioSettings settings{{AVSampleRateKey, PropertyList(sampleRate)},
                             {AVNumberOfChannelsKey, PropertyList(std::int64_t(2))},
                             {AVLinearPCMBitDepthKey, PropertyList(std::int64_t(24))}};
    try {
        return std::make_unique<AVAudioFile>(AVAudioFile::ForWriting(), path, settings);
    } catch (const NSError &error) {
        throw RenderError("cannot write " + path.string() + ": " + error.localizedDescription());
    } catch (const std::exception &error) {
        throw RenderError("cannot write " + path.string() + ": " + error.what());
    }
}

// Removes what a failed render wrote, so that no file claims to be complete.
void discard(std::unique_ptr<AVAudioFile> file, const std::filesystem::path &path)
{
    file.reset();
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        std::filesystem::remove(path, error);
    }
}

constexpr std::uint64_t kBytesPerFrame = 2 * 3; // stereo, 24-bit
constexpr std::uint64_t kHeaderBytes = 80;
constexpr AVAudioFrameCount kFramesPerWrite = 65536; // at least the largest render buffer

RenderReport renderInto(AVAudioFile &file, const Score &score, const Options &options,
                        const std::function<void(double)> &progress,
                        const std::function<void(const RenderPlan &)> &starting)
{
    std::string presetName;
    // The score is known in advance: only the samples its notes sound are read.
    const auto piano = makePiano(options, &presetName, &score.played);
    RenderReport report{options.output, 0, presetName};

    auto totalFrames = AUEventSampleTime(std::ceil((score.duration + options.tailSeconds) * options.sampleRate));
    const bool stopsEarly =
        options.maxLength && AUEventSampleTime(std::llround(*options.maxLength * options.sampleRate)) < totalFrames;
    if (stopsEarly) {
        totalFrames = AUEventSampleTime(std::llround(*options.maxLength * options.sampleRate));
    }
    if (starting) {
        starting(RenderPlan{options.input ? options.input->string() : std::string("the demo piece"), score.duration,
                            score.notes, presetName, options.sampleRate, double(totalFrames) / options.sampleRate,
                            stopsEarly, std::uint64_t(totalFrames) * kBytesPerFrame + kHeaderBytes});
    }

    // The file takes the render a second or so at a time: every write costs the file library
    // several system calls, however short it is.
    const auto pending = AVAudioPCMBuffer::make(AVAudioFormat(options.sampleRate, 2), kFramesPerWrite);
    const auto writePending = [&] {
        try {
            file.write(*pending);
        } catch (const NSError &error) {
            std::string reason = error.localizedDescription();
            while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) {
                reason.pop_back();
            }
            throw RenderError("cannot write " + options.output.string() + ": " + reason +
                              "; the unfinished file is removed");
        }
        pending->setFrameLength(0);
    };
    Player player(*piano, score, options);
    while (player.sampleTime() < totalFrames) {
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
    piano->deallocateRenderResources();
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
           "                           limit)\n"
           "  -h, --help               this text\n"
           "\n"
           "The music ends at its last note-on, note-off or release of a pedal that held notes; a\n"
           "note or pedal still held when its track ends lasts to the end of that track. Meta\n"
           "events (tempo changes, the end of a track) and other messages after that point do not\n"
           "lengthen it. The output is the music and the tail. Before rendering, a line on\n"
           "standard error tells the music's length, its notes, the preset and the rate, with a\n"
           "warning when the music is longer than 2 hours. WAV files past 4 GB are written as RF64.\n";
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

std::string describePlan(const RenderPlan &plan)
{
    const auto rate = plan.sampleRate == std::floor(plan.sampleRate) ? std::to_string(std::llround(plan.sampleRate))
                                                                       : Foundation::describe(plan.sampleRate);
    std::string text = "Rendering " + plan.input + ": " + lengthText(plan.musicSeconds) + " of music, " +
                       std::to_string(plan.notes) + (plan.notes == 1 ? " note, " : " notes, ") +
                       (plan.preset.empty() ? "the piano's own sound" : "preset \"" + plan.preset + "\"") +
                       ", " + rate + " Hz";
    if (plan.stopsAtMaxLength) {
        text += "; stopping at " + lengthText(plan.outputSeconds) + " (--max-length)";
    }
    text += "\n";
    if (plan.musicSeconds > kLongMusicSeconds) {
        const double bytes = double(plan.outputBytes);
        const auto size = bytes >= 1e9 ? Foundation::describe(std::round(bytes / 1e8) / 10) + " GB"
                                       : Foundation::describe(std::round(bytes / 1e5) / 10) + " MB";
        text += "tessaly-render: warning: " + plan.input + " is " + lengthText(plan.musicSeconds) +
                " long; this writes " + size + "\n";
    }
    return text;
}

RenderReport render(const Options &options, const std::function<void(double)> &progress,
                    const std::function<void(const RenderPlan &)> &starting)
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
    auto file = openOutput(options.output, options.sampleRate);
    try {
        return renderInto(*file, score, options, progress, starting);
    } catch (...) {
        discard(std::move(file), options.output);
        throw;
    }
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
    try {
        const Options options = parseOptions(arguments);
        if (options.help) {
            out << usage();
            return 0;
        }
        setDebugPrintSink([](const std::string &) {});
        registerPiano();
        int shown = -1;
        const auto bar = [&](double fraction) {
            const int percent = int(fraction * 100);
            if (!terminal || percent == shown) {
                return;
            }
            shown = percent;
            const int filled = percent * 40 / 100;
            err << "\r[" << std::string(std::size_t(filled), '#') << std::string(std::size_t(40 - filled), ' ') << "] "
                << percent << "%" << std::flush;
        };
        const RenderReport report =
            render(options, bar, [&](const RenderPlan &plan) { err << describePlan(plan) << std::flush; });
        if (terminal) {
            err << "\n";
        }
        out << "Wrote " << Foundation::describe(std::round(report.seconds * 1000) / 1000) << " seconds to "
            << std::filesystem::absolute(report.output).string()
            << (report.preset.empty() ? "" : " with the preset \"" + report.preset + "\"") << "\n";
        return 0;
    } catch (const RenderError &error) {
        err << "tessaly-render: " << error.what() << "\n";
        return 1;
    } catch (const NSError &error) {
        err << "tessaly-render: " << error.localizedDescription() << "\n";
        return 1;
    } catch (const std::exception &error) {
        err << "tessaly-render: " << error.what() << "\n";
        return 1;
    }
}

} // namespace TessalyRender
