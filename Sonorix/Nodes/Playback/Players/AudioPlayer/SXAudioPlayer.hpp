#pragma once

// Plays a file, or a segment of it, from one buffer in memory, optionally reversed and with
// fades baked into its samples: player node → mixer, the node's output.

#include "Platform/AVFoundation/AVAudioMixerNode.hpp"
#include "Platform/AVFoundation/AVAudioPlayerNode.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXScheduledAction.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>

class SXAudioPlayer : public SXNode {
    struct Key {
        explicit Key() = default;
    };

  public:
    /// Throws, logged, when the file cannot be reopened for reading.
    static std::shared_ptr<SXAudioPlayer> make(const SXAudioFile &file, bool looping = false,
                                               bool lazyBuffering = false,
                                               std::function<void()> completionHandler = {});
    SXAudioPlayer(Key, std::shared_ptr<SXAudioFile> file);

    const std::shared_ptr<SXAudioFile> &audioFile() const { return internalAudioFile_; }
    std::string path() const { return internalAudioFile_->url().string(); }
    double duration() const { return seconds(totalFrameCount_); }
    const std::shared_ptr<AVAudioPlayerNode> &playerNode() const { return internalPlayer_; }
    const std::shared_ptr<AVAudioMixerNode> &mixerNode() const { return internalMixer_; }

    double startTime() const { return seconds(startingFrame_); }
    /// Refused (logged) above the end time.
    void setStartTime(double time);
    double endTime() const { return seconds(endingFrame_); }
    /// 0: the whole file. Refused (logged) below the start time or past the duration.
    void setEndTime(double time);
    bool reversed() const { return reversed_; }
    void setReversed(bool reversed);
    double fadeInTime() const { return fadeInTime_; }
    void setFadeInTime(double time);
    double fadeOutTime() const { return fadeOutTime_; }
    void setFadeOutTime(double time);
    double volume() const { return volume_; }
    /// Never below 0.
    void setVolume(double volume);
    double pan() const { return pan_; }
    /// −1 … 1.
    void setPan(double pan);
    /// Prepared first when there is none.
    std::shared_ptr<AVAudioPCMBuffer> audioFileBuffer();
    void setAudioFileBuffer(std::shared_ptr<AVAudioPCMBuffer> buffer) { buffer_ = std::move(buffer); }
    double getPeakTime();
    std::uint32_t startingFrame() const { return startingFrame_; }
    std::uint32_t endingFrame() const { return endingFrame_; }
    std::uint32_t framesToPlayCount() const { return framesToPlayCount_; }

    void updatePCMBuffer();
    void reverseBuffer();
    void fadeBuffer(double inTime, double outTime);
    void detach() override;

    // Playback.
    void start() { play(std::optional<AVAudioTime>{}); }
    void play(const std::optional<AVAudioTime> &at);
    void play() { play(startTime(), endTime(), std::optional<AVAudioTime>{}); }
    void play(double from) { play(from, duration(), std::optional<AVAudioTime>{}); }
    void play(double from, double to) { play(from, to, std::optional<AVAudioTime>{}); }
    void play(double from, double to, double when);
    void play(double from, double to, const std::optional<AVAudioTime> &avTime);
    void schedule(double from, double to, const std::optional<AVAudioTime> &avTime);
    void stop();
    void pause();
    void resume();
    /// Stops, and calls the completion handler, at the end of the loop pass in progress.
    void stopAtNextLoopEnd();
    /// The pending stop at a loop's end, if any.
    const std::shared_ptr<SXScheduledAction> &scheduledStopAction() const { return scheduledStopAction_; }
    bool looping() const { return looping_; }
    void setLooping(bool looping);
    std::function<void()> completionHandler;
    std::optional<AVAudioTime> scheduledAVTime;
    double scheduledTime() const { return scheduledTime_; }
    void setScheduledTime(double time);
    bool isStarted() const { return internalPlayer_->isPlaying(); }
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    /// Seconds of the node's timeline since playback started (a pause holds it).
    double currentTime() const;
    /// Where in the file playback is.
    double playhead() const;
    static AVAudioTime secondsToAVAudioTime(std::uint64_t hostTime, double time);
    /// Throws, changing nothing, when the file cannot be reopened.
    void reloadFile();
    /// Throws, keeping the current file, when the new one cannot be opened.
    void replace(std::shared_ptr<SXAudioFile> file);

  private:
    double seconds(std::uint32_t frames) const;
    /// None when the product is not finite or leaves −1 … 2^32.
    std::optional<std::uint32_t> frames(double seconds) const;
    void schedulePCMBuffer(const std::optional<AVAudioTime> &at, AVAudioPlayerNodeBufferOptions options);
    void handlePlaybackFinished(std::uint64_t generation);
    void connect();
    static void log(std::string_view operation, const std::string &message,
                    const std::source_location &place = std::source_location::current());

    std::shared_ptr<SXAudioFile> internalAudioFile_;
    std::shared_ptr<AVAudioPlayerNode> internalPlayer_;
    std::shared_ptr<AVAudioMixerNode> internalMixer_;
    std::uint32_t totalFrameCount_ = 0;
    std::uint32_t startingFrame_ = 0;
    std::uint32_t endingFrame_ = 0;
    std::uint32_t framesToPlayCount_ = 0;
    double lastCurrentTime_ = 0.0;
    bool paused_ = false;
    bool playing_ = false;
    double internalStartTime_ = 0.0;
    double internalEndTime_ = 0.0;
    std::shared_ptr<SXScheduledAction> scheduledStopAction_;
    std::shared_ptr<AVAudioPCMBuffer> buffer_;
    bool looping_ = false;
    bool reversed_ = false;
    double fadeInTime_ = 0.0;
    double fadeOutTime_ = 0.0;
    double volume_ = 1.0;
    double pan_ = 0.0;
    double scheduledTime_ = 0.0;
    /// Moves on at each scheduling: a late completion of an earlier one does nothing.
    std::uint64_t generation_ = 0;
};
