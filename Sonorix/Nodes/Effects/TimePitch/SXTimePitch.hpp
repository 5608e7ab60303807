#pragma once

// The system time-pitch unit in the node graph, held directly: rate and pitch apart, and the
// vocoder's overlap. Setters clamp and write every assignment; construction sends the values
// as given. Start and stop are the unit's bypass; the values are kept across them.

#include "Platform/AVFoundation/AVAudioUnitTimePitch.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <memory>

class SXTimePitch : public SXNode, public SXToggleable, public SXInput {
    struct Key {};

  public:
    static std::shared_ptr<SXTimePitch> make(const std::shared_ptr<SXNode> &input = nullptr, double rate = 1.0,
                                             double pitch = 0.0, double overlap = 8.0);
    SXTimePitch(Key, double rate, double pitch, double overlap);

    const std::shared_ptr<AVAudioUnitTimePitch> &timePitchAU() const { return timePitchAU_; }

    double rate() const { return rate_; }
    /// Clamped to 0.03125 … 32.
    void setRate(double rate);
    double pitch() const { return pitch_; }
    /// Cents, clamped to −2400 … 2400.
    void setPitch(double pitch);
    double overlap() const { return overlap_; }
    /// Clamped to 3 … 32.
    void setOverlap(double overlap);

    /// While the unit is not bypassed.
    bool isStarted() const override { return !timePitchAU_->bypass(); }
    void start() override { timePitchAU_->setBypass(false); }
    void stop() override { timePitchAU_->setBypass(true); }

  private:
    std::shared_ptr<AVAudioUnitTimePitch> timePitchAU_;
    double rate_;
    double pitch_;
    double overlap_;
};
