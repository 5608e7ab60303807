#pragma once

// The file player with variable speed and pitch: a time-pitch node goes between the player's
// source and its fader while the rate or the pitch is off its neutral value (rate 1, pitch 0),
// and leaves the chain when both are back.

#include "Sonorix/Nodes/Effects/TimePitch/SXTimePitch.hpp"
#include "Sonorix/Nodes/Playback/Players/FilePlayer/SXPlayer.hpp"

#include <functional>
#include <memory>

class SXDynamicPlayer : public SXPlayer {
  public:
    /// No file, no connections, a bypassed fader.
    static std::shared_ptr<SXDynamicPlayer> make();
    /// None, silently, when nothing exists at the path; none, logged, when it cannot be opened.
    static std::shared_ptr<SXDynamicPlayer> make(const AVAudioFile::URL &url);
    /// With `reopenFile` the player reads a copy of its own (the given file stays when that fails).
    static std::shared_ptr<SXDynamicPlayer> make(std::shared_ptr<AVAudioFile> audioFile,
                                                 bool reopenFile = false);
    explicit SXDynamicPlayer(Key key) : SXPlayer(key) {}

    const std::shared_ptr<SXTimePitch> &timePitchNode() const { return timePitchNode_; }
    /// The time-pitch node's rate, 1 without one; the scheduling reads it too.
    double rate() const override { return timePitchNode_ ? timePitchNode_->rate() : 1.0; }
    /// 1 with pitch 0 takes the node out; anything else puts it in and starts it.
    void setRate(double rate);
    /// Cents: the time-pitch node's pitch, 0 without one.
    double pitch() const { return timePitchNode_ ? timePitchNode_->pitch() : 0.0; }
    /// 0 with rate 1 takes the node out, but only while stopped; anything else puts it in and starts it.
    void setPitch(double pitch);
    void createTimePitch();
    /// A running play goes on where it was.
    void removeTimePitch();

    void initialize(bool restartIfPlaying) override;
    void connectNodes() override;
    using SXPlayer::play;
    /// Starts the time-pitch node, then plays.
    void play(double from, double to, const std::optional<AVAudioTime> &at,
              const std::optional<std::uint64_t> &hostTime) override;
    /// Leaves the time-pitch node in the chain, bypassed.
    void stop() override;
    void detach() override;

  private:
    /// Sets one of the node's values: a neutral value takes the node out when `removable`
    /// says so, any other puts it in; the node starts once the value is off neutral.
    void adjust(double value, double neutral, double (SXTimePitch::*get)() const,
                void (SXTimePitch::*set)(double), const std::function<bool()> &removable);

    std::shared_ptr<SXTimePitch> timePitchNode_;
};
