#pragma once

// Plays a region of an audio file: player node → mixer (only when the file's format is not the
// settings' format) → fader. The region streams from the file, or is read into one buffer first
// when it is to be normalised or reversed, or when buffering is `always`.

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioMixerNode.hpp"
#include "Platform/AVFoundation/AVAudioPlayerNode.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXTiming.hpp"
#include "Sonorix/Nodes/Playback/Players/SXAbstractPlayer.hpp"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string_view>

class SXPlayer : public SXAbstractPlayer, public SXTiming {
  protected:
    struct Key {
        explicit Key() = default;
    };

  public:
    enum class BufferingType { dynamic, always };

    /// No file, no connections, a bypassed fader.
    static std::shared_ptr<SXPlayer> make();
    /// None, silently, when nothing exists at the path; none, logged, when it cannot be opened.
    static std::shared_ptr<SXPlayer> make(const AVAudioFile::URL &url);
    /// With `reopenFile` the player reads a copy of its own (the given file stays when that fails).
    static std::shared_ptr<SXPlayer> make(std::shared_ptr<AVAudioFile> audioFile, bool reopenFile = false);
    explicit SXPlayer(Key);
    ~SXPlayer() override;

    std::shared_ptr<AVAudioPlayerNode> playerNode;
    std::shared_ptr<AVAudioMixerNode> mixerNode;
    std::optional<std::int64_t> startingFrame;
    std::optional<std::int64_t> endingFrame;
    std::function<void()> completionHandler;
    std::function<void()> loopCompletionHandler;
    std::shared_ptr<AVAudioPCMBuffer> buffer;
    BufferingType buffering = BufferingType::dynamic;
    SXSettings::RampType rampType = SXSettings::RampType::linear;

    const std::shared_ptr<AVAudioFile> &audioFile() const { return audioFile_; }
    double volume() const { return playerNode->volume(); }
    void setVolume(double volume) { playerNode->setVolume(float(volume)); }
    double pan() const { return playerNode->pan(); }
    void setPan(double pan) { playerNode->setPan(float(pan)); }
    std::uint32_t frameCount() const { return frameCount_; }
    /// The player node's sample time at its last render; 0 (logged) when it has none.
    std::int64_t currentFrame() const;
    /// Seconds into the file.
    double currentTime() const;
    const std::optional<double> &pauseTime() const { return pauseTime_; }
    /// Also marks the player paused while a time is set.
    void setPauseTime(std::optional<double> time);
    std::optional<AVAudioFormat> processingFormat() const;
    bool isBuffered() const { return isNormalized_ || isReversed_ || buffering == BufferingType::always; }
    bool isNormalized() const { return isNormalized_; }
    /// Rebuilds the buffer at once.
    void setIsNormalized(bool normalized);
    bool isPaused() const { return isPaused_; }
    bool isReversed() const { return isReversed_; }
    /// Stops a running play and rebuilds the buffer at once.
    void setIsReversed(bool reversed);
    /// The fades are written into a looping buffer instead of being automated.
    bool isBufferFaded() const { return buffering == BufferingType::always && isLooping; }

    RenderingMode renderingMode() const override;
    double duration() const override;
    double sampleRate() const override;

    /// Re-wires the graph; pauses and resumes around it when asked and playing.
    void initialize(bool restartIfPlaying) override;
    virtual void connectNodes();
    /// Throws, changing nothing, for a file of another processing format than the loaded one.
    virtual void load(std::shared_ptr<AVAudioFile> audioFile);
    /// Throws what opening throws.
    void load(const AVAudioFile::URL &url);
    /// An end of 0 stands for the file's end; an end before the start starts at 0.
    void preroll(double from, double to);

    void play() override;
    virtual void play(double from, double to, const std::optional<AVAudioTime> &at,
                      const std::optional<std::uint64_t> &hostTime);
    /// An end of 0 plays to `endTime`.
    void play(double from, double to);
    /// A time in the past is dropped (logged): playback starts at once.
    void play(const std::optional<AVAudioTime> &at);
    void play(const std::optional<AVAudioTime> &at, const std::optional<std::uint64_t> &hostTime);
    /// `when` seconds after the host time (offline: frames at the output rate).
    void play(double when, const std::optional<std::uint64_t> &hostTime);
    void play(double from, double to, double when, const std::optional<std::uint64_t> &hostTime);
    void pause();
    void resume();
    void stop() override;
    virtual void stopCompletion();
    void fadeOutAndStop(double time);
    virtual void autoFadeOutCompletion();
    /// The end of one pass through the region.
    virtual void handleComplete();
    void detach() override;

    // Timing.
    void start(const std::optional<AVAudioTime> &time) override { play(time); }
    bool isStarted() const override { return isPlaying(); }
    void setPosition(double position) override;
    double position(const std::optional<AVAudioTime> &time) const override;
    std::optional<AVAudioTime> audioTime(double position) const override;
    void prepare() override { preroll(startTime(), endTime()); }

  protected:
    // The factories of this class and its subclasses.
    template <class Player> static std::shared_ptr<Player> makeBare()
    {
        auto player = std::make_shared<Player>(Key{});
        player->setUpFader();
        return player;
    }
    template <class Player>
    static std::shared_ptr<Player> makeWith(std::shared_ptr<AVAudioFile> audioFile, bool reopenFile)
    {
        auto player = makeBare<Player>();
        player->adopt(std::move(audioFile), reopenFile);
        return player;
    }
    template <class Player> static std::shared_ptr<Player> makeAt(const AVAudioFile::URL &url)
    {
        auto file = openFile(url);
        return file ? makeWith<Player>(std::move(file), false) : nullptr;
    }
    /// None, silently, when nothing exists at the path; none, logged, when it cannot be opened.
    static std::shared_ptr<AVAudioFile> openFile(const AVAudioFile::URL &url);
    void setUpFader();
    void adopt(std::shared_ptr<AVAudioFile> audioFile, bool reopenFile);
    /// Rate-adjusts the start and hands the audio to the player node.
    virtual void schedule(std::optional<AVAudioTime> at, const std::optional<std::uint64_t> &hostTime);
    void scheduleBuffer(const std::optional<AVAudioTime> &at);
    /// Looping (and not faded per pass), also queues the loop range behind the region.
    void scheduleSegment(const std::optional<AVAudioTime> &at);
    /// A looping segment player chains its passes: the region, then the loop range, which the
    /// player node repeats by itself, so that passes follow each other without a gap however
    /// late the completions come; each pass still ends in handleComplete. A faded one restarts
    /// each pass through handleComplete, which schedules the fades anew.
    bool chainsLoop() const { return isLooping && !isBuffered() && !isFaded(); }
    /// Frames of the file from `from` to `to` seconds (0: its end), as the player schedules them.
    struct Segment {
        std::int64_t start = 0;
        std::int64_t frames = 0;
    };
    static Segment segmentOf(const AVAudioFile &file, double from, double to);
    /// One part of a chained loop as the player node plays it: `frames` file frames from
    /// `start` seconds, once or (`loops`) until a region change ends it after a pass (`ending`).
    struct ChainPart {
        double start = 0.0;
        std::int64_t frames = 0;
        bool loops = false;
        bool ending = false;
    };
    /// The loop range as a pass plays it: from the loop's start (not below 0) to its end, within
    /// the file; none when that is empty or too long to schedule.
    std::optional<Segment> loopPass() const;
    /// Queues the loop range behind the chain or, `instead`, in place of what follows the pass
    /// under way.
    void queueLoopRange(bool instead);
    /// A new region of the loop ends the pass under way, and the new one loops after it.
    void loopDidChange() override;
    bool chainRuns() const { return isPlaying() && !chain_.empty() && chainsLoop(); }
    /// Forgets the chain; the completions of what was scheduled before end nothing.
    std::uint64_t newScheduling();
    /// Reads, normalises, reverses and (looping, always buffered) fades the region.
    void updateBuffer(bool force);
    /// The completion of one scheduling; only the latest one's acts.
    AVAudioPlayerNodeCompletionHandler completion();
    /// The end of a pass of a chained loop: on to handleComplete.
    AVAudioPlayerNodePassHandler chainPassEnd(std::uint64_t generation, ChainPart part);
    /// A "general" line naming the operation as callers know it.
    static void log(std::string_view operation, const std::string &message, OSLogType type = OSLogType::info,
                    const std::source_location &place = std::source_location::current());
    void attachOrDisconnect(const std::shared_ptr<AVAudioNode> &node);
    /// What the rest of the chain takes its audio from, and in which format.
    struct Source {
        std::shared_ptr<AVAudioNode> node;
        AVAudioFormat format;
    };
    /// The player node, or the mixer it is connected to here; none (logged) without a file.
    std::optional<Source> connectSource();
    /// Runs the change between a pause and a resume while playing, so the play goes on where it was.
    void pausedAround(const std::function<void()> &change);

    std::shared_ptr<AVAudioFile> audioFile_;
    std::uint32_t frameCount_ = 0;
    std::optional<double> pauseTime_;
    bool isNormalized_ = false;
    bool isPaused_ = false;
    bool isReversed_ = false;
    std::uint64_t generation_ = 0;
    // A chained loop: the seconds of the passes ended (the player node's time runs on across
    // them), the parts queued, the one playing first, and the part of the pass that ended last.
    double loopPassOffset_ = 0.0;
    std::deque<ChainPart> chain_;
    ChainPart endedPart_;
};
