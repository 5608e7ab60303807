#pragma once

// Plays a list of file clips, sorted and free of overlaps, through one player node, each at
// its own place on the timeline; takes part in synchronised starts.

#include "Platform/AVFoundation/AVAudioMixerNode.hpp"
#include "Platform/AVFoundation/AVAudioPlayerNode.hpp"
#include "Sonorix/Internals/SXTiming.hpp"
#include "Sonorix/Nodes/Playback/Players/ClipPlayer/SXClip.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <memory>
#include <optional>
#include <vector>

class SXClipPlayer : public SXNode, public SXTiming {
    struct Key {
        explicit Key() = default;
    };

  public:
    using Clips = std::vector<std::shared_ptr<FileClip>>;

    /// Attached to the manager's engine: player node → mixer, the node's output.
    static std::shared_ptr<SXClipPlayer> make();
    /// None (logged) when the clips do not pass validation.
    static std::shared_ptr<SXClipPlayer> make(Clips clips);
    explicit SXClipPlayer(Key);

    /// The timeline position at the player node's time 0; the position while stopped.
    double timeAtStart = 0.0;
    const std::shared_ptr<AVAudioPlayerNode> playerNode;
    const std::shared_ptr<AVAudioMixerNode> mixer;
    bool isScheduled() const { return isScheduled_; }

    double currentTime() const { return position(std::nullopt); }
    void setCurrentTime(double time) { setPosition(time); }
    bool isPlaying() const { return playerNode->isPlaying(); }
    /// Throws the validation's ClipMergeFailure, changing nothing; else stops.
    void setClips(Clips clips);
    const Clips &clips() const { return clips_; }
    /// Logs a refusal and keeps everything as it was.
    void assignClips(Clips clips);
    /// Schedules every clip not yet ended at the position, each at its own time.
    void scheduleClips(double position);
    void scheduleSegment(SXAudioFile &audioFile, double time, double offset, double duration);
    void prepare(AVAudioFrameCount frameCount);
    void prepare() override { prepare(8192); }
    void play(const std::optional<AVAudioTime> &at);
    void play() { play(std::nullopt); }
    float volume() const { return playerNode->volume(); }
    void setVolume(float volume) { playerNode->setVolume(volume); }
    float pan() const { return playerNode->pan(); }
    void setPan(float pan) { playerNode->setPan(pan); }

    // Timing.
    void start(const std::optional<AVAudioTime> &time) override { play(time); }
    /// Keeps the position reached in timeAtStart.
    void stop() override;
    bool isStarted() const override { return isPlaying(); }
    /// Stops the player node; what is scheduled stays marked so.
    void setPosition(double position) override;
    double position(const std::optional<AVAudioTime> &time) const override;
    std::optional<AVAudioTime> audioTime(double position) const override;

  private:
    Clips clips_;
    bool isScheduled_ = false;
};
