#include "Score.hpp"

#include "Sonorix/MIDI/MIDIFile/SXMIDIFile.hpp"

#include <algorithm>
#include <map>
#include <system_error>

namespace TessalyRender {

namespace {

constexpr double kDefaultMicrosecondsPerBeat = 500000; // 120 beats per minute

// Beat positions to seconds through the tempo changes.
class TempoMap {
  public:
    void add(double beat, double microsecondsPerBeat) { changes_[beat] = microsecondsPerBeat; }
    double seconds(double beat) const
    {
        double time = 0;
        double at = 0;
        double perBeat = kDefaultMicrosecondsPerBeat;
        for (const auto &[changeBeat, microseconds] : changes_) {
            if (changeBeat >= beat) {
                break;
            }
            time += (changeBeat - at) * perBeat / 1e6;
            at = changeBeat;
            perBeat = microseconds;
        }
        return time + (beat - at) * perBeat / 1e6;
    }

  private:
    std::map<double, double> changes_;
};

} // namespace

Score readScore(const std::filesystem::path &path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        throw RenderError("no MIDI file at " + path.string());
    }
    if (!std::filesystem::is_regular_file(path, error)) {
        throw RenderError(path.string() + " is not a file");
    }
    const SXMIDIFile file(path);
    const auto malformed = [&](const std::string &why) {
        return RenderError(path.string() + " is not a readable Standard MIDI File: " + why);
    };
    if (file.chunks.empty() || !std::holds_alternative<MIDIFileHeaderChunk>(file.chunks.front())) {
        throw malformed("it does not start with a header chunk");
    }
    const auto tracks = file.trackChunks();
    if (tracks.empty() || int(tracks.size()) < file.numberOfTracks()) {
        throw malformed("it holds " + std::to_string(tracks.size()) + " whole track chunks of the " +
                        std::to_string(file.numberOfTracks()) + " its header announces");
    }
    if (file.timeFormat() != MIDITimeFormat::ticksPerBeat || file.ticksPerBeat().value_or(0) <= 0) {
        throw malformed("only files timed in ticks per beat are supported");
    }

    TempoMap tempo;
    std::vector<SXMIDIFileTrack> readTracks;
    for (const auto &chunk : tracks) {
        readTracks.emplace_back(chunk);
    }
    double endBeat = 0;
    for (const auto &track : readTracks) {
        for (const auto &meta : track.metaEvents()) {
            endBeat = std::max(endBeat, meta.positionInBeats.value_or(0));
            const auto data = meta.data();
            if (meta.type() == SXMIDIMetaEventType::setTempo && data.size() >= 6 && meta.positionInBeats) {
                const double microseconds = double((data[3] << 16) | (data[4] << 8) | data[5]);
                if (microseconds > 0) {
                    tempo.add(*meta.positionInBeats, microseconds);
                }
            }
        }
    }
    Score score;
    for (const auto &track : readTracks) {
        for (const auto &event : track.channelEvents()) {
            const auto bytes = event.data();
            TimedMessage message;
            message.seconds = tempo.seconds(event.positionInBeats.value_or(0));
            message.length = std::uint8_t(std::min<std::size_t>(bytes.size(), 3));
            std::copy_n(bytes.begin(), message.length, message.bytes.begin());
            score.messages.push_back(message);
        }
    }
    std::stable_sort(score.messages.begin(), score.messages.end(),
                     [](const TimedMessage &a, const TimedMessage &b) { return a.seconds < b.seconds; });
    score.duration = std::max(score.messages.empty() ? 0.0 : score.messages.back().seconds, tempo.seconds(endBeat));
    return score;
}

} // namespace TessalyRender
