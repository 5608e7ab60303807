#pragma once

// A knob bound to one piano parameter that takes part in MIDI learn: in learn mode a touch
// marks it as the one to assign and brightens its hot spot.

#include "Platform/UIKit/UILabel.hpp"
#include "TessalyPiano/Controls/Knob.hpp"

class MIDIKnob : public Knob, public ParameterController, public MIDILearnable {
  public:
    /// Called when a learn-mode touch makes the knob active.
    std::function<void()> midiLearnCallback = [] {};
    std::shared_ptr<UIView> hotspotView = std::make_shared<UIView>();
    bool hasHotSpot = false;

    std::shared_ptr<TessalyPianoParameter> parameter() const override { return parameter_; }
    void setParameter(std::shared_ptr<TessalyPianoParameter> p) override { parameter_ = std::move(p); }
    const ControlCallback &callback() const override { return Knob::callback(); }
    void setCallback(ControlCallback c) override { Knob::setCallback(std::move(c)); }

    std::uint8_t midiCC() const override { return midiCC_; }
    void setMidiCC(std::uint8_t cc) override { midiCC_ = cc; }
    bool midiLearnMode() const override { return midiLearnMode_; }
    void setMidiLearnMode(bool on) override { midiLearnMode_ = on; }
    bool isActive() const override { return isActive_; }
    /// Recolours the hot spot; becoming active posts "MIDIKnobTouched".
    void setActive(bool active) override;

    /// Builds the translucent frame shown over the knob in learn mode.
    virtual void addHotspot();

    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;

  private:
    std::shared_ptr<TessalyPianoParameter> parameter_;
    std::uint8_t midiCC_ = 255;
    bool midiLearnMode_ = false;
    bool isActive_ = false;
};

/// A MIDI knob showing its position as one of a numbered series of images.
class ImageKnob : public MIDIKnob {
  public:
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;

    int totalFrames() const { return totalFrames_; }
    void setTotalFrames(int n);
    const std::string &imageName() const { return imageName_; }
    void setImageName(std::string name);
    const std::shared_ptr<UIImageView> &imageView() const { return imageView_; }
    const std::vector<std::shared_ptr<UIImage>> &imageArray() const { return imageArray_; }

    /// Looks up "<imageName>1" … "<imageName><totalFrames>", skipping missing ones.
    virtual void loadImageFrames();
    void layoutSubviews() override;
    /// Shows the frame of the position; an index beyond the frames keeps the image.
    void draw(const CGRect &rect) override;

  private:
    void showFrame();
    int totalFrames_ = 0;
    std::string imageName_ = "knob02_";
    std::shared_ptr<UIImageView> imageView_ = UIView::make<UIImageView>(CGRect::zero());
    std::vector<std::shared_ptr<UIImage>> imageArray_;
};

/// The noise knob, drawn by its kit.
class TessalyKnob : public MIDIKnob {
  public:
    void draw(const CGRect &rect) override;
};
