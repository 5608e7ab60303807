#pragma once

// Start and stop of an effect node whose mix is its on/off switch: stopping remembers the
// mix and sets it to 0 (the unit then passes its input dry), starting brings it back. Each
// acts only on a change of state.

#include "Sonorix/Nodes/SXNode.hpp"

class SXMixToggle : public SXToggleable {
  public:
    double lastKnownMix() const { return lastKnownMix_; }
    bool isStarted() const override { return isStarted_; }
    /// Changes only the flag.
    void setIsStarted(bool started) { isStarted_ = started; }
    void start() override
    {
        if (!isStarted_) {
            setToggledMix(lastKnownMix_);
            isStarted_ = true;
        }
    }
    void stop() override
    {
        if (isStarted_) {
            lastKnownMix_ = toggledMix();
            setToggledMix(0.0);
            isStarted_ = false;
        }
    }

  protected:
    explicit SXMixToggle(double lastKnownMix) : lastKnownMix_(lastKnownMix) {}
    /// The mix that start() and stop() act on, through its setter.
    virtual double toggledMix() const = 0;
    virtual void setToggledMix(double mix) = 0;

  private:
    double lastKnownMix_;
    bool isStarted_ = true;
};
