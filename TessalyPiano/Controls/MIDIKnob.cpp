/*
 * Adds MIDI-learn marking to the knob, and shows positions as images or through a drawing kit. In
 * learn mode a touch flips the active state, which recolours the hot spot and, when switching on,
 * posts a notification before the learn callback runs. The image knob reloads its frames whenever
 * their name or number is set, and a redraw picks the frame for the current position.
 */
#include "TessalyPiano/Controls/MIDIKnob.hpp"

#include "Platform/UIKit/UILabel.hpp"
#include "TessalyPiano/AudioUnit/LocalNotificationCenter.hpp"
#include "TessalyPiano/Drawing/KnobStyleKits.hpp"

namespace {
CGColor rgb(double r, double g, double b, double a = 1) { return {r / 255, g / 255, b / 255, a}; }
} // namespace

void MIDIKnob::setActive(bool active)
{
    isActive_ = active;
    // Applies to the view held at this moment; addHotspot puts in a new one that starts with the
    // inactive border.
    hotspotView->layer()->borderColor = active ? rgb(116, 159, 185) : rgb(62, 62, 67);
    hotspotView->layer()->borderWidth = active ? 3 : 2;
    // Posted on each call with true, even if the knob was already active.
    if (active) {
        LocalNotificationCenter::shared().center.post(TessalyPianoNotification::midiKnobTouched);
    }
}

void MIDIKnob::addHotspot()
{
    const CGRect b = bounds();
    hotspotView = UIView::make(CGRect::make(0, 0, b.width(), b.height()));
    // A control number still at its initial 255 gets the fainter fill.
    hotspotView->setBackgroundColor(UIColor(rgb(222, 232, 234, midiCC_ == 255 ? 0.19770026206970215 : 0.5)));
    hotspotView->layer()->borderColor = rgb(62, 62, 67);
    hotspotView->layer()->borderWidth = 2;
    hotspotView->layer()->cornerRadius = 10;
    addSubview(hotspotView);
    hasHotSpot = true;
}

void MIDIKnob::touchesBegan(const UITouchSet &touches, const UIEvent *event)
{
    // Runs in learn mode too, so the starting point of a drag is recorded there as well.
    Knob::touchesBegan(touches, event);
    if (midiLearnMode_) {
        setActive(!isActive_);
        if (isActive_) {
            midiLearnCallback();
        }
    }
}

void ImageKnob::initWithFrame(const CGRect &frame)
{
    MIDIKnob::initWithFrame(frame);
    loadImageFrames();
    addSubview(imageView_);
}

void ImageKnob::initWithCoder(const NSCoder &coder)
{
    MIDIKnob::initWithCoder(coder);
    loadImageFrames();
    addSubview(imageView_);
}

void ImageKnob::setTotalFrames(int n)
{
    totalFrames_ = n;
    loadImageFrames();
}

void ImageKnob::setImageName(std::string name)
{
    imageName_ = std::move(name);
    loadImageFrames();
}

void ImageKnob::loadImageFrames()
{
    // The count starts at 0, so loading during init does nothing until setTotalFrames has given a
    // number. Frames already loaded are kept.
    if (totalFrames_ <= 0) {
        return;
    }
    imageArray_.clear();
    for (int i = 1; i <= totalFrames_; ++i) {
        // A missing image closes up the list: if only number 3 is absent, number 4 takes index 2.
        if (auto image = UIImage::named(imageName_ + std::to_string(i))) {
            imageArray_.push_back(std::move(image));
        }
    }
    showFrame();
}

void ImageKnob::layoutSubviews()
{
    MIDIKnob::layoutSubviews();
    imageView_->setFrame(CGRect::make(0, 0, bounds().width(), bounds().height()));
}

void ImageKnob::draw(const CGRect &rect)
{
    MIDIKnob::draw(rect);
    showFrame();
}

// The last index is one below the frame count: with 61 frames, position 0.5 gives index 30 and
// position 1 gives 60.
void ImageKnob::showFrame()
{
    // Truncated toward zero; anything outside the loaded frames (NaN included) keeps the image.
    const double x = double(knobValue()) * (totalFrames_ - 1);
    if (x > -1 && x < double(imageArray_.size())) {
        imageView_->setImage(imageArray_[std::size_t(x < 0 ? 0 : x)]);
    }
}

void TessalyKnob::draw(const CGRect &)
{
    TessalyKnobStyleKit::drawKnobOne(CGRect::make(0, 0, bounds().width(), bounds().height()),
                                     ResizingBehavior::aspectFit, knobValue());
}
