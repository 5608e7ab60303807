#pragma once

// The base of the file players: the region to play, the loop range, the fades and the fader
// their gain moves on. Subclasses give the material's length, playback and preparation.

#include "Platform/AVFoundation/AVAudioTime.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Mixing/SXFader.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class SXAbstractPlayer : public SXNode {
    /// Stores the value, marking `flag` when it differs from the one held.
    static void assignMarking(double &field, double value, bool &flag)
    {
        if (field != value) {
            flag = true;
        }
        field = value;
    }

  public:
    enum class RenderingMode { realtime, offline };

    class Fade {
      public:
        static inline std::pair<double, double> linearTaper{1.0, 1.0};
        static inline std::pair<double, double> audioTaper{3.0, 0.3333};
        static inline std::pair<double, double> reverseAudioTaper{0.3333, 3.0};
        /// Where every fade-in starts and every fade-out ends.
        static inline double minimumGain = 0.0;

        /// The tapers come from `audioTaper` as it is now.
        Fade() : inTaper_(audioTaper.first), outTaper_(audioTaper.second) {}

        double maximumGain = 1.0;
        double inSkew = 0.3333;
        double outSkew = 1.0;
        SXSettings::RampType inRampType = SXSettings::RampType::linear;
        SXSettings::RampType outRampType = SXSettings::RampType::linear;
        /// Set by a changed fade time or taper; the buffering reads and clears it.
        bool needsUpdate = false;

        double inTime() const { return inTime_; }
        void setInTime(double value) { assign(inTime_, value); }
        double inTaper() const { return inTaper_; }
        void setInTaper(double value) { assign(inTaper_, value); }
        double outTime() const { return outTime_; }
        void setOutTime(double value) { assign(outTime_, value); }
        double outTaper() const { return outTaper_; }
        void setOutTaper(double value) { assign(outTaper_, value); }

      private:
        void assign(double &field, double value) { assignMarking(field, value, needsUpdate); }
        double inTime_ = 0.0;
        double inTaper_;
        double outTime_ = 0.0;
        double outTaper_;
    };

    class Loop {
      public:
        Loop() = default;
        /// A copy tells no player of its changes.
        Loop(const Loop &other) : needsUpdate(other.needsUpdate), start_(other.start_), end_(other.end_) {}
        Loop &operator=(const Loop &other)
        {
            setStart(other.start_);
            setEnd(other.end_);
            needsUpdate = other.needsUpdate;
            return *this;
        }
        bool needsUpdate = false;
        double start() const { return start_; }
        void setStart(double value) { assign(start_, value); }
        double end() const { return end_; }
        void setEnd(double value) { assign(end_, value); }

      private:
        friend class SXAbstractPlayer;
        explicit Loop(SXAbstractPlayer *owner) : owner_(owner) {}
        void assign(double &field, double value)
        {
            bool changed = false;
            assignMarking(field, value, changed);
            needsUpdate = needsUpdate || changed;
            if (changed && owner_) {
                owner_->loopDidChange();
            }
        }
        SXAbstractPlayer *owner_ = nullptr;
        double start_ = 0.0;
        double end_ = 0.0;
    };

    /// One gain point of the fader's automation.
    struct FadePoint {
        double value = 0.0;
        std::int64_t at = 0;
        std::int64_t anchorTime = 0;
        std::uint32_t rampDuration = 0;
        std::optional<double> taper;
        std::optional<double> skew;
        std::optional<std::uint32_t> offset;
        friend bool operator==(const FadePoint &, const FadePoint &) = default;
    };

    SXAbstractPlayer() = default;
    SXAbstractPlayer(std::shared_ptr<AVAudioNode> avAudioNode, bool attach)
        : SXNode(std::move(avAudioNode), attach)
    {
    }
    SXAbstractPlayer(std::shared_ptr<AVAudioUnit> avAudioUnit, bool attach)
        : SXNode(std::move(avAudioUnit), attach)
    {
    }
    ~SXAbstractPlayer() override;

    virtual RenderingMode renderingMode() const;

    Fade fade;
    Loop loop{this};
    std::shared_ptr<SXFader> faderNode;
    /// Only the fade schedule reads it.
    double offsetTime = 0.0;
    bool isLooping = false;

    double stopEnvelopeTime() const { return stopEnvelopeTime_; }
    /// A positive time also starts the fader.
    void setStopEnvelopeTime(double time);
    double gain() const { return fade.maximumGain; }
    /// 1 bypasses the fader; anything else makes it process at that gain.
    void setGain(double gain);
    double startTime() const { return startTime_; }
    /// Negative or not a number: 0.
    void setStartTime(double time);
    /// The loop's end while looping.
    double endTime() const { return isLooping ? loop.end() : endTime_; }
    /// 0 stands for the duration; nothing past it.
    void setEndTime(double time);
    virtual bool isPlaying() const { return isPlaying_; }
    bool isFaded() const { return fade.inTime() > 0 || fade.outTime() > 0; }
    virtual double duration() const { return 0.0; }
    virtual double sampleRate() const { return SXSettings::sampleRate(); }
    /// The playback speed a subclass plays at.
    virtual double rate() const { return 1.0; }

    virtual void initialize(bool /*restartIfPlaying*/) {}
    virtual void play() {}
    virtual void stop() {}
    void startFader();
    void bypassFader();
    void resetFader();
    /// An immediate fade-out on the fader.
    void fadeOut(double time, std::optional<double> taper = std::nullopt);
    /// Detaches the node's own engine node, then the fader, and drops the fader.
    void detach() override;

    /// The points of one playback's fades, starting at `startSampleTime` and `frameOffset`
    /// frames in; what scheduleFader hands the fader.
    std::vector<FadePoint> fadePoints(std::int64_t startSampleTime, std::int64_t frameOffset) const;
    /// The point of an immediate fade-out over `time` seconds.
    FadePoint fadeOutPoint(double time, std::optional<double> taper) const;

  protected:
    /// After each change of the loop's start or end.
    virtual void loopDidChange() {}
    /// Builds the fade schedule of one playback; the caller starts the automation.
    void scheduleFader(const std::optional<AVAudioTime> &at, std::int64_t frameOffset);
    /// Starts the fader's automation at `at`, for the region's `to` seconds.
    void startFadeAutomation(const AVAudioTime &at, double to);
    /// Stops the fader's automation, dropping its pending points.
    void stopFadeAutomation();
    /// Seconds to frames at `sampleRate()`, saturating; negative or NaN give 0.
    std::uint32_t frames(double seconds) const;
    /// Seconds to a signed frame count at `sampleRate()`, saturating; NaN gives 0.
    std::int64_t signedFrames(double seconds) const { return saturatedInt64(seconds * sampleRate()); }
    /// Truncated toward zero, saturating at the signed 64-bit range; NaN gives 0.
    static std::int64_t saturatedInt64(double value);

    bool isPlaying_ = false;
    std::shared_ptr<Timer> stopEnvelopeTimer;

  private:
    double stopEnvelopeTime_ = 0.0;
    double startTime_ = 0.0;
    double endTime_ = 0.0;
};
